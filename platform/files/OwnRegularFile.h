#pragma once
// Whether what stands under a name may be opened as the user's own file; any thread.

#include <string>

namespace files {

// True when `path` names a regular file of the user's own: the entry is opened without following a
// link and without waiting (a FIFO would wait for a writer), and what was opened is checked: a
// regular file, not a FIFO or a device, owned by the user. Anything else, a link included, is false.
// On Windows, where the temporary folder is the user's own, ownership is not looked at; a link,
// junction, folder, pipe or device is still refused.
[[nodiscard]] bool isOwnRegularFile(const std::string& path);

} // namespace files
