#pragma once
// A producer of sound, mixed by an AudioOutput; render() runs on the audio callback thread.

namespace audio {

class AudioSource {
public:
    virtual ~AudioSource() = default;

    // Adds `frames` stereo frames (interleaved left, right; floats around -1..1) to `out`.
    // This is real-time code: no allocation, no blocking lock, no file I/O, no logging, no throw.
    virtual void render(float* out, int frames) noexcept = 0;

    // Audio thread, before render(): whether the source has what it needs to render its next `frames`
    // frames; false while it is about to start sound it does not have yet (a file's first chunks after a
    // seek are still being read). An output that can wait then writes nothing and asks again shortly, so
    // that what the sound server still holds plays on instead of a gap of silence; an output that cannot
    // wait renders anyway, and the source adds silence.
    virtual bool ready(int /*frames*/) noexcept { return true; }

    // Audio thread, between render() calls: the last `frames` frames the source rendered will not be
    // heard, because the output dropped what the sound server still held, so that a change (a pause, a
    // seek, a volume) is heard at once. The source steps back over them as far as it can, so that what it
    // renders next follows what was heard. A source that cannot step back keeps the default.
    virtual void rewind(int /*frames*/) noexcept {}

    // Audio thread, after render(): true when this source will add nothing more until another thread
    // gives it new work (a note, a play command), and that thread then calls AudioOutput::wake().
    // An output whose every source is idle stops running its stream until it is woken. A source that
    // never wakes its output must keep the default.
    virtual bool idle() const noexcept { return false; }
};

} // namespace audio
