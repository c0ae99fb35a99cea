/*
 * Audio-thread side of lending: plays back the stash rendered ahead, and takes the synth for a
 * block only while nobody holds it.
 */
#include "engine/synth/SynthLending.h"

namespace synth {

int SynthLending::playStash(float*& out, int frames) noexcept
{
    if (m_stashRead >= m_stashEnd)
        return frames;
    // A 256-frame block with 100 frames stashed plays 100 and returns 156.
    const int n = frames < m_stashEnd - m_stashRead ? frames : m_stashEnd - m_stashRead;
    const float* from = m_stash.data() + 2 * m_stashRead;
    for (int i = 0; i < 2 * n; ++i)
        out[i] += from[i];
    m_stashRead += n;
    out += 2 * n;
    return frames - n;
}

bool SynthLending::take() noexcept
{
    int expected = Free;
    return m_hold.compare_exchange_strong(expected, Rendering, std::memory_order_acquire);
}

} // namespace synth
