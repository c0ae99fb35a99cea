#include "platform/audio/LatencyController.h"

#include <algorithm>
#include <cmath>

namespace audio {

LatencyController::LatencyController(const Options& options)
    : m_sampleRate(std::max(options.sampleRate, 1))
{
    const double minMs = std::max(options.minMs, 0.5);
    const double maxMs = std::max(options.maxMs, minMs);
    for (double ms = minMs; ms <= maxMs * 1.0001; ms *= std::sqrt(2.0))
        m_rungs.push_back(std::max(1, static_cast<int>(std::lround(ms * m_sampleRate / 1000.0))));
    m_rung = rungAtOrAbove(options.startMs, minMs, maxMs);
    m_warmUpRung = std::min(rungAtOrAbove(options.warmUpToMs, minMs, maxMs), m_rung);
    m_warmingUp = m_rung > m_warmUpRung;
    m_warmUpFrames = std::max(1LL, std::llround(options.warmUpSeconds * m_sampleRate));
    m_baseSteadyFrames = std::max(1LL, std::llround(options.steadySeconds * m_sampleRate));
    m_maxSteadyFrames = std::max(m_baseSteadyFrames, std::llround(options.maxSteadySeconds * m_sampleRate));
    m_steadyFrames = m_baseSteadyFrames;
}

// The rung nearest the given size from above (the top rung when none is as large).
int LatencyController::rungAtOrAbove(double ms, double minMs, double maxMs) const
{
    const auto frames = static_cast<int>(std::lround(std::clamp(ms, minMs, maxMs) * m_sampleRate / 1000.0));
    int rung = 0;
    while (rung + 1 < static_cast<int>(m_rungs.size()) && m_rungs[static_cast<std::size_t>(rung)] < frames)
        ++rung;
    return rung;
}

double LatencyController::bufferMs() const
{
    return 1000.0 * bufferFrames() / m_sampleRate;
}

void LatencyController::moveTo(int rung)
{
    m_rung = std::clamp(rung, 0, static_cast<int>(m_rungs.size()) - 1);
    m_framesAtRung = 0;
}

bool LatencyController::underrun()
{
    const int before = m_rung;
    m_warmingUp = false;
    if (m_probing) {
        // The rung above held for a whole stretch: go back to it and try again later.
        m_probing = false;
        m_steadyFrames = std::min(m_steadyFrames * 2, m_maxSteadyFrames);
        moveTo(m_rung + 1);
    } else {
        moveTo(m_rung + 2);
    }
    return m_rung != before;
}

bool LatencyController::played(long long frames)
{
    m_framesAtRung += std::max(0LL, frames);
    if (m_framesAtRung < (m_warmingUp ? m_warmUpFrames : m_steadyFrames))
        return false;
    if (m_probing) {
        // The lower rung has held: the machine sustains it, so the next try comes after a plain stretch.
        m_probing = false;
        m_steadyFrames = m_baseSteadyFrames;
    }
    if (m_rung == 0) {
        m_framesAtRung = 0;
        return false;
    }
    moveTo(m_rung - 1);
    m_probing = true;
    m_warmingUp = m_warmingUp && m_rung > m_warmUpRung;
    return true;
}

} // namespace audio
