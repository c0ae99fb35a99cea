#pragma once
// Reading a whole file into memory; any thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace text {

// The whole content of the regular file at the UTF-8 `path`, read to its end; nothing when the path is
// empty, names no regular file (a folder or a pipe would never give an end), cannot be opened or read to
// its end (a read error) or holds more than `maxBytes`.
[[nodiscard]] std::optional<std::vector<uint8_t>> readWholeFile(std::string_view path, uintmax_t maxBytes);

} // namespace text
