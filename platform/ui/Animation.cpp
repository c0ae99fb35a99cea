/*
 * Steps through per-frame delays: the constructor turns the loop count into passes left, delayMs
 * floors each delay at 20 ms, and advance moves on until the last pass ends.
 */
#include "platform/ui/Animation.h"

#include <algorithm>

namespace ui {
namespace {

constexpr int kShortestDelayMs = 20;

} // namespace

// loopCount 3 leaves 2 passes after the first; 0 gives -1, forever.
Animation::Animation(std::vector<int> delaysMs, int loopCount)
    : m_delays(std::move(delaysMs)), m_loopsLeft(loopCount == 0 ? -1 : loopCount - 1), m_running(m_delays.size() > 1)
{
}

int Animation::delayMs() const
{
    return m_delays.empty() ? kShortestDelayMs : std::max(m_delays[m_current], kShortestDelayMs);
}

bool Animation::advance()
{
    if (!m_running)
        return false;
    if (m_current + 1 < m_delays.size()) {
        ++m_current;
        return true;
    }
    if (m_loopsLeft == 0) {
        m_running = false;
        return false;
    }
    if (m_loopsLeft > 0)
        --m_loopsLeft;
    m_current = 0;
    return true;
}

} // namespace ui
