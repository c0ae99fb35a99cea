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

int FrameRing::cut() noexcept
{
    const std::uint32_t cuts = m_cuts.load(std::memory_order_relaxed);
    if (m_cutsTaken.load(std::memory_order_acquire) != cuts)
        return -1;
    // The reader stores its position before it counts a cut taken, so this is at or past the last cut's.
    const std::uint64_t read = m_read.load(std::memory_order_acquire);
    const std::uint64_t written = m_written.load(std::memory_order_relaxed);
    m_cutFrom.store(read, std::memory_order_relaxed);
    m_cutTo.store(written, std::memory_order_relaxed);
    m_cuts.store(cuts + 1, std::memory_order_release);
    return static_cast<int>(written - read);
}

int FrameRing::readable() const noexcept
{
    const std::uint64_t written = m_written.load(std::memory_order_acquire);
    std::uint64_t start = m_read.load(std::memory_order_acquire);
    // After a cut, the new frames from the place the reader will go over to: what it skips is not played.
    if (m_cuts.load(std::memory_order_acquire) != m_cutsTaken.load(std::memory_order_acquire))
        start = m_cutTo.load(std::memory_order_relaxed) + (start - m_cutFrom.load(std::memory_order_relaxed));
    return written > start ? static_cast<int>(written - start) : 0;
}

int FrameRing::read(float* out, int frames) noexcept
{
    // Written before the cuts: a write position that shows frames written after a cut shows the cut too.
    const std::uint64_t written = m_written.load(std::memory_order_acquire);
    std::uint64_t read = m_read.load(std::memory_order_relaxed);
    std::uint64_t end = written;
    const std::uint32_t cuts = m_cuts.load(std::memory_order_acquire);
    if (cuts != m_cutsTaken.load(std::memory_order_relaxed)) {
        const std::uint64_t from = m_cutFrom.load(std::memory_order_relaxed);
        const std::uint64_t to = m_cutTo.load(std::memory_order_relaxed);
        // Where the new frames line up with what is being played now. Once the old is played out, whatever
        // of the new there is past that place; short of it, nothing (as when the ring runs dry), so that the
        // new still lines up.
        const std::uint64_t resume = to + (read - from);
        if (written >= resume + static_cast<std::uint64_t>(std::max(frames, 0)) || (read >= to && written >= resume)) {
            read = resume;
            m_read.store(read, std::memory_order_release);
            m_cutsTaken.store(cuts, std::memory_order_release);
        } else {
            end = std::min(end, to);
        }
    }
    const int n = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(frames, 0)), end - read));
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
    const std::uint32_t cuts = m_cuts.load(std::memory_order_acquire);
    m_read.store(std::max(m_read.load(std::memory_order_relaxed), m_written.load(std::memory_order_acquire)),
        std::memory_order_release);
    m_cutsTaken.store(cuts, std::memory_order_release);
}

} // namespace audio
