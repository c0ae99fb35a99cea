#pragma once
// A bounded lock-free queue between exactly one producer thread and one consumer thread; each side
// belongs to its own thread (the GUI thread and an audio thread, as the engine uses it).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace engine {

// Neither side ever waits or allocates: push() on a full ring and pop() on an empty one return at once.
// The producer alone writes m_written and the consumer alone writes m_read; each publishes with a release
// store what the other side acquires, so an element is fully written before it is seen, and its slot is
// free again only once it has been read.
template <typename T, std::size_t N>
class SpscRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "the capacity is a power of two");

public:
    static constexpr std::size_t kCapacity = N;

    // Producer. False when the ring is full; nothing is written then.
    [[nodiscard]] bool push(const T& value) noexcept
    {
        const std::uint64_t written = m_written.load(std::memory_order_relaxed);
        if (written - m_read.load(std::memory_order_acquire) == N)
            return false;
        m_items[written % N] = value;
        m_written.store(written + 1, std::memory_order_release);
        return true;
    }

    // Consumer. The oldest element, or nothing when the ring is empty.
    [[nodiscard]] std::optional<T> pop() noexcept
    {
        const std::uint64_t read = m_read.load(std::memory_order_relaxed);
        if (read == m_written.load(std::memory_order_acquire))
            return std::nullopt;
        T value = m_items[read % N];
        m_read.store(read + 1, std::memory_order_release);
        return value;
    }

    // Drops everything queued. Only while no consumer runs: the caller takes the consumer's side over.
    void clear() noexcept { m_read.store(m_written.load(std::memory_order_acquire), std::memory_order_release); }

private:
    std::array<T, N> m_items{};
    // Free-running counts of the elements written and read; their difference is the number queued.
    alignas(64) std::atomic<std::uint64_t> m_written{0};
    alignas(64) std::atomic<std::uint64_t> m_read{0};
};

} // namespace engine
