#pragma once
// A bounded lock-free queue between exactly one producer thread and one consumer thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace media {

// Neither side ever waits or allocates: push() on a full ring and pop() on an empty one return at
// once. The producer alone writes m_head and the consumer alone writes m_tail; each publishes with a
// release store what the other side acquires, so an element is fully written before it is seen.
template <typename T, size_t N>
class SpscRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "the capacity is a power of two");

public:
    // Producer. False when the ring is full; nothing is written then.
    [[nodiscard]] bool push(const T& value) noexcept
    {
        const uint64_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) == N)
            return false;
        m_items[head % N] = value;
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer. The oldest element, or nothing when the ring is empty.
    [[nodiscard]] std::optional<T> pop() noexcept
    {
        const uint64_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire))
            return std::nullopt;
        T value = m_items[tail % N];
        m_tail.store(tail + 1, std::memory_order_release);
        return value;
    }

private:
    std::array<T, N> m_items{};
    alignas(64) std::atomic<uint64_t> m_head{0};
    alignas(64) std::atomic<uint64_t> m_tail{0};
};

} // namespace media
