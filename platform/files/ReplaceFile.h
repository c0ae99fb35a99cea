#pragma once
// Puts a whole file under a name in a shared folder without trusting what stands there; any thread.

#include <cstdint>
#include <span>
#include <string>

namespace files {

enum class ReplaceResult {
    Written,   // the name now holds exactly the given bytes
    Refused,   // the name belongs to another user: it was left as it was
    Failed,    // the folder or the file system would not take the file: nothing changed under the name
};

// Writes the bytes into a new file beside `path` and renames it over the name, so the name never shows
// a part-written file, a symbolic link there is replaced rather than followed, and of several writers
// at once the last rename wins with a complete file. An entry owned by another user (a link or file
// someone else put into a shared temporary folder) is not touched. The new file is readable by its
// owner only.
[[nodiscard]] ReplaceResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace files
