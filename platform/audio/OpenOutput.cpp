#include "platform/audio/AudioOutput.h"
#include "platform/audio/PipeWireOutput.h"
#include "platform/audio/PulseOutput.h"
#include "platform/audio/SdlOutput.h"

namespace audio {

std::unique_ptr<AudioOutput> openOutput(OutputRole role)
{
    // PipeWire's own API where its server plays the sound: through its PulseAudio service the server
    // chooses the latency itself and hides most dropouts from the stream.
    PipeWireOutput::Options pipeWire;
    pipeWire.role = role;
    if (std::unique_ptr<PipeWireOutput> output = PipeWireOutput::open(pipeWire))
        return output;
    PulseOutput::Options pulse;
    pulse.role = role;
    if (std::unique_ptr<PulseOutput> output = PulseOutput::open(pulse))
        return output;
    // Without a sound server SDL reaches the device through ALSA, at fixed buffers: the keyboard's small,
    // the accompaniment's long enough to ride out a busy machine.
    SdlOutput::Options sdl;
    sdl.role = role;
    sdl.bufferFrames = role == OutputRole::Keyboard ? 256 : 4096;
    return SdlOutput::open(sdl);
}

} // namespace audio
