/*
 * Keeps the last stretch of stereo frames in a ring indexed by the running count of frames
 * recorded, so that frame k sits at k % m_capacity. rewind() grows a backlog that reaches back no
 * further than the ring still holds. replay() mixes that backlog into the output, oldest first,
 * and shrinks it. record() and recordSilence() write at the ring's head, so they must wait until
 * the backlog is empty.
 */
#include "engine/media/ReplayBuffer.h"

#include <algorithm>
#include <cstring>

namespace media {

// Clamping to at least one frame keeps every % m_capacity below from dividing by zero, even when
// `frames` is zero or negative.
ReplayBuffer::ReplayBuffer(int frames)
    : m_samples(static_cast<size_t>(std::max(frames, 1)) * 2),
      m_capacity(std::max(frames, 1))
{
}

int64_t ReplayBuffer::rewind(int64_t frames) noexcept
{
    const int64_t kept = std::min(m_recorded, m_capacity);
    // With capacity 100, 250 frames recorded and a backlog of 30, at most 70 more frames can be
    // stepped back over.
    const int64_t back = std::clamp<int64_t>(frames, 0, kept - m_backlog);
    m_backlog += back;
    return back;
}

int ReplayBuffer::replay(float* out, int frames, float gainLeft, float gainRight) noexcept
{
    const int n = static_cast<int>(std::clamp<int64_t>(frames, 0, m_backlog));
    for (int done = 0; done < n;) {
        // The oldest frame still to replay: 250 recorded with a backlog of 70 in a ring of 100
        // starts at slot 80, runs 20 frames to the ring's end, then wraps to slot 0.
        const int64_t at = (m_recorded - m_backlog) % m_capacity;
        const int run = static_cast<int>(std::min<int64_t>(n - done, m_capacity - at));
        const float* in = m_samples.data() + 2 * at;
        for (int i = 0; i < run; ++i) {
            out[2 * (done + i)] += in[2 * i] * gainLeft;
            out[2 * (done + i) + 1] += in[2 * i + 1] * gainRight;
        }
        done += run;
        m_backlog -= run;
    }
    return n;
}

void ReplayBuffer::record(const float* in, int frames) noexcept
{
    // Only the last m_capacity frames can ever be played again.
    const int64_t skip = std::max<int64_t>(0, frames - m_capacity);
    in += 2 * skip;
    // Counting the dropped frames as recorded keeps each later frame at the slot its total count
    // gives.
    m_recorded += skip;
    for (int64_t done = skip; done < frames;) {
        const int64_t at = m_recorded % m_capacity;
        const int64_t run = std::min(frames - done, m_capacity - at);
        std::memcpy(m_samples.data() + 2 * at, in, static_cast<size_t>(run) * 2 * sizeof(float));
        in += 2 * run;
        done += run;
        m_recorded += run;
    }
}

void ReplayBuffer::recordSilence(int frames) noexcept
{
    const int64_t n = std::min<int64_t>(frames, m_capacity);
    m_recorded += frames - n;
    for (int64_t done = 0; done < n;) {
        const int64_t at = m_recorded % m_capacity;
        const int64_t run = std::min(n - done, m_capacity - at);
        std::fill_n(m_samples.data() + 2 * at, 2 * run, 0.0f);
        done += run;
        m_recorded += run;
    }
}

void ReplayBuffer::clear() noexcept
{
    m_recorded = 0;
    m_backlog = 0;
}

} // namespace media
