#pragma once
// A producer of sound, mixed by an AudioOutput; render() runs on the audio callback thread.

namespace audio {

class AudioSource {
public:
    virtual ~AudioSource() = default;

    // Adds `frames` stereo frames (interleaved left, right; floats around -1..1) to `out`.
    // This is real-time code: no allocation, no blocking lock, no file I/O, no logging, no throw.
    virtual void render(float* out, int frames) noexcept = 0;

    // Audio thread, before render(): false while the source is about to start sound it does not have yet
    // (a file's first chunks after a seek are still being read). An output that can wait then writes
    // nothing and asks again shortly, so that what the sound server still holds plays on instead of a
    // gap of silence; an output that cannot wait renders anyway, and the source adds silence.
    virtual bool ready() noexcept { return true; }

    // Audio thread, after render(): true when this source will add nothing more until another thread
    // gives it new work (a note, a play command), and that thread then calls AudioOutput::wake().
    // An output whose every source is idle stops running its stream until it is woken. A source that
    // never wakes its output must keep the default.
    virtual bool idle() const noexcept { return false; }
};

} // namespace audio
