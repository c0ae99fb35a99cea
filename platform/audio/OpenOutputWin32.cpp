// Windows: the keyboard's sound goes through a WASAPI stream of the program's own; the accompaniment
// plays through MCI, which mixes into the system's sound itself, so it gets none.

#include "platform/audio/AudioOutput.h"
#include "platform/audio/WasapiOutput.h"

namespace audio {

std::unique_ptr<AudioOutput> openOutput(OutputRole role)
{
    if (role != OutputRole::Keyboard)
        return nullptr;
    WasapiOutput::Options options;
    options.role = role;
    return WasapiOutput::open(options);
}

} // namespace audio
