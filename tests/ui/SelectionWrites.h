#pragma once
// What a list's or a combo box's selection reads back after a write, the control holding three items: one
// table for the toolkit core alone and for the core over a real view, which follow the same rule.

#include <cstdint>

namespace ui_testing {

struct SelectionWrite {
    std::int32_t written;
    std::int32_t readBack;
};

// An item is selected as written; past the last the last is; below the first none is (-1).
inline constexpr SelectionWrite kSelectionWrites[] = {{1, 1}, {7, 2}, {-9, -1}};

} // namespace ui_testing
