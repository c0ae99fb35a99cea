#pragma once
// UTF-8 to UTF-16 and back for the edges of the Windows API (its W functions); pure functions, any thread.

#include <string>
#include <string_view>

namespace text {

// Malformed UTF-8 or UTF-16 becomes U+FFFD rather than failing, so a bad name still shows.
[[nodiscard]] std::wstring toWide(std::string_view utf8);
[[nodiscard]] std::string fromWide(std::wstring_view utf16);

} // namespace text
