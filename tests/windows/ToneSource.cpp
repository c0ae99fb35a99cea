/*
 * Renders the tone into the output's interleaved stereo buffer, adding to what is already there,
 * after taking any stall that the test asked for.
 */
#include "ToneSource.h"

#include <windows.h>

namespace wine_test {

void ToneSource::render(float* out, int frames) noexcept
{
    // exchange(0) clears the stall as it reads it, so only one render waits.
    if (const int stall = m_stallMs.exchange(0); stall > 0)
        Sleep(static_cast<DWORD>(stall));
    // Counted before the playing check, so frames() grows on every render call, whether or not the
    // tone sounds.
    m_frames.fetch_add(frames);
    if (!m_playing.load())
        return;
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(m_amplitude * std::sin(m_phase));
        out[2 * i] += v;
        out[2 * i + 1] += v;
        m_phase += m_step;
        if (m_phase > 2 * std::numbers::pi)
            m_phase -= 2 * std::numbers::pi;
    }
}

} // namespace wine_test
