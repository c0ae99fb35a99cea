#include "platform/audio/FrameRing.h"

#include <algorithm>
#include <cstring>

namespace audio {

FrameRing::FrameRing(int capacityFrames)
    : m_capacity(std::max(capacityFrames, 1))
    , m_samples(static_cast<std::size_t>(m_capacity) * 2)
{
}

int FrameRing::writable() const noexcept
{
    return m_capacity - static_cast<int>(m_written.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire));
}

float* FrameRing::writeSpan(int& frames) noexcept
{
    const auto at = static_cast<int>(m_written.load(std::memory_order_relaxed) % static_cast<std::uint64_t>(m_capacity));
    frames = std::max(0, std::min({frames, writable(), m_capacity - at}));
    return m_samples.data() + 2 * static_cast<std::size_t>(at);
}

void FrameRing::commit(int frames) noexcept
{
    m_written.store(m_written.load(std::memory_order_relaxed) + static_cast<std::uint64_t>(std::max(frames, 0)),
        std::memory_order_release);
}

int FrameRing::readable() const noexcept
{
    return static_cast<int>(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed));
}

int FrameRing::read(float* out, int frames) noexcept
{
    const std::uint64_t read = m_read.load(std::memory_order_relaxed);
    const int n = std::max(0, std::min(frames, readable()));
    for (int done = 0; done < n;) {
        const auto at = static_cast<int>((read + static_cast<std::uint64_t>(done)) % static_cast<std::uint64_t>(m_capacity));
        const int run = std::min(n - done, m_capacity - at);
        std::memcpy(out + 2 * done, m_samples.data() + 2 * static_cast<std::size_t>(at), sizeof(float) * 2 * static_cast<std::size_t>(run));
        done += run;
    }
    m_read.store(read + static_cast<std::uint64_t>(n), std::memory_order_release);
    return n;
}

void FrameRing::drop() noexcept
{
    m_read.store(m_written.load(std::memory_order_acquire), std::memory_order_release);
}

} // namespace audio
