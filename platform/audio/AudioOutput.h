#pragma once
// The audio output that mixes every AudioSource of the program; owned by the GUI thread.

#include "platform/audio/AudioSource.h"

#include <memory>

namespace audio {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    virtual int sampleRate() const = 0;
    // The most frames a source is asked for in one render() call.
    virtual int bufferFrames() const = 0;

    // Both may be called from the GUI thread while sound runs. addSource() is false when the output has
    // no room for another source (the source is then not played). After removeSource() returns the
    // callback no longer touches the source, so it may then be destroyed.
    [[nodiscard]] virtual bool addSource(AudioSource* source) = 0;
    virtual void removeSource(AudioSource* source) = 0;

    // Any thread, never blocks: a source that reported idle() has work again, so the output resumes
    // rendering at once. Outputs that never pause need not do anything.
    virtual void wake() noexcept {}

    // Any thread, never blocks: the sources changed in a way to be heard at once (a pause, a seek, a
    // volume), so the output drops what it has queued but not yet played, has the sources step back over
    // it (AudioSource::rewind) and renders anew; as soon as the sources are ready() for it. Also wakes the output.
    // An output that queues little need not do more than wake.
    virtual void cut() noexcept { wake(); }
};

// What a stream plays decides the buffer it gets.
enum class OutputRole {
    // Notes played live: the lowest latency the system sustains without dropouts.
    Keyboard,
    // Files and songs: a comfortable buffer, because their latency matters little.
    Accompaniment,
};

// The program's sound output for one role: a stream of the sound server (PipeWire through its own API,
// else PulseAudio or any server that speaks its protocol), else the default SDL device; nullptr when the machine has no usable audio
// device (the program then plays silently). Each role gets a stream and a thread of its own.
[[nodiscard]] std::unique_ptr<AudioOutput> openOutput(OutputRole role);

} // namespace audio
