#include "platform/audio/AudioOutput.h"
#include "platform/audio/PipeWireOutput.h"
#include "platform/audio/PulseOutput.h"
#include "platform/audio/SdlOutput.h"

namespace audio {

std::unique_ptr<AudioOutput> openOutput(OutputRole role)
{
    // The keyboard through PipeWire's own API where its server plays the sound: through its PulseAudio
    // service the server chooses the latency itself and hides most dropouts from the stream. The
    // accompaniment the other way round: through the PulseAudio API first, whose server (PipeWire's
    // service too) holds the 300 ms it plays ahead, so that a stall of this process is not heard; a
    // native stream has to be served by this process every cycle of the graph, and our busy process
    // missed cycles of a 10 ms graph now and then (3 runs of 4 on a loaded machine put silence into the
    // accompaniment, against none of 4 through the service).
    PipeWireOutput::Options pipeWire;
    pipeWire.role = role;
    PulseOutput::Options pulse;
    pulse.role = role;
    if (role == OutputRole::Accompaniment) {
        if (std::unique_ptr<PulseOutput> output = PulseOutput::open(pulse))
            return output;
    }
    if (std::unique_ptr<PipeWireOutput> output = PipeWireOutput::open(pipeWire))
        return output;
    if (role == OutputRole::Keyboard) {
        if (std::unique_ptr<PulseOutput> output = PulseOutput::open(pulse))
            return output;
    }
    // Without a sound server SDL reaches the device through ALSA, at fixed buffers: the keyboard's small,
    // the accompaniment's long enough to ride out a busy machine.
    SdlOutput::Options sdl;
    sdl.role = role;
    sdl.bufferFrames = role == OutputRole::Keyboard ? 256 : 4096;
    return SdlOutput::open(sdl);
}

} // namespace audio
