// Windows has no program-side output: the keyboard plays on the system's MIDI devices (WinMM) and the
// accompaniment through MCI, which both mix into the system's sound themselves.

#include "platform/audio/AudioOutput.h"

namespace audio {

std::unique_ptr<AudioOutput> openOutput(OutputRole) { return nullptr; }

} // namespace audio
