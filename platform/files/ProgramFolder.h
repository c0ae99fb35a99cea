#pragma once
// Where the running program lies, for the files shipped beside it (the General MIDI SoundFont of the
// Windows build); any thread.

#include <string>

namespace files {

// The folder of the running program's executable, in UTF-8 and ending with its separator; empty when
// the system does not say.
[[nodiscard]] std::string programFolder();

} // namespace files
