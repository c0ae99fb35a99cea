#pragma once
// The last stretch of sound a player added to the mix, unscaled, so that it can be played again; made on
// the GUI thread, then used by the thread that renders the player.
//
// An output that drops what the sound server still holds, so that a pause, a seek or a volume is heard at
// once, asks its sources to step back over those frames (audio::AudioSource::rewind). A file could be read
// again, but a synthesizer's state only moves forward; so every player keeps what it played and plays it
// again, at the volume in force then, before it renders anything new.

#include <cstdint>
#include <vector>

namespace media {

class ReplayBuffer {
public:
    // Room for `frames` stereo frames. GUI thread: this allocates.
    explicit ReplayBuffer(int frames);

    // Frames stepped back over and not played again yet.
    [[nodiscard]] int64_t backlog() const noexcept { return m_backlog; }
    // Steps back over up to `frames` of the frames recorded since the last clear(); returns how many.
    int64_t rewind(int64_t frames) noexcept;
    // Adds up to `frames` frames of the backlog, oldest first, to `out` (interleaved stereo) at the gains
    // given; returns how many.
    int replay(float* out, int frames, float gainLeft, float gainRight) noexcept;
    // Keeps `frames` frames just played for the first time (or silence). Only with no backlog left.
    void record(const float* in, int frames) noexcept;
    void recordSilence(int frames) noexcept;
    // Nothing recorded so far plays again (a seek, a stop).
    void clear() noexcept;

private:
    std::vector<float> m_samples; // a ring of frames, interleaved stereo
    int64_t m_capacity;
    int64_t m_recorded = 0; // frames recorded since the last clear()
    int64_t m_backlog = 0;
};

} // namespace media
