// The one queue between the GUI thread and the audio threads: in order, bounded, never losing or
// repeating an element across the wrap of its indices, also with the two sides on two threads.

#include "engine/SpscRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

TEST(SpscRing, HoldsItsCapacityInOrderAcrossTheWrap)
{
    engine::SpscRing<int, 4> ring;
    int next = 0;
    int expected = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(ring.push(next++));
        EXPECT_FALSE(ring.push(-1)) << "a full ring takes nothing";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ring.pop(), expected++);
        ASSERT_TRUE(ring.push(next++)) << "a read frees its slot";
        while (const auto value = ring.pop())
            EXPECT_EQ(*value, expected++);
    }
    EXPECT_EQ(expected, next);
}

TEST(SpscRing, ClearDropsWhatWaitsAndKeepsWorking)
{
    engine::SpscRing<int, 4> ring;
    ASSERT_TRUE(ring.push(1));
    ASSERT_TRUE(ring.push(2));
    ring.clear();
    EXPECT_FALSE(ring.pop());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(ring.push(10 + i));
    EXPECT_EQ(ring.pop(), 10);
}

TEST(SpscRing, AProducerAndAConsumerThreadPassEveryElementOnceInOrder)
{
    constexpr std::uint32_t kCount = 200'000;
    engine::SpscRing<std::uint32_t, 64> ring;
    std::thread producer([&] {
        for (std::uint32_t i = 0; i < kCount;) {
            if (ring.push(i))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    std::uint32_t expected = 0;
    bool inOrder = true;
    while (expected < kCount) {
        if (const auto value = ring.pop()) {
            inOrder = inOrder && *value == expected;
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_FALSE(ring.pop());
}

} // namespace
