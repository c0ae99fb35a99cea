#include "platform/audio/FrameRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using audio::FrameRing;

// Writes `frames` frames whose left and right samples count on from `next`.
int writeCounting(FrameRing& ring, int frames, float& next)
{
    int done = 0;
    while (done < frames) {
        int run = frames - done;
        float* span = ring.writeSpan(run);
        if (run == 0)
            break;
        for (int i = 0; i < run; ++i, next += 1.0f) {
            span[2 * i] = next;
            span[2 * i + 1] = -next;
        }
        ring.commit(run);
        done += run;
    }
    return done;
}

TEST(FrameRing, KeepsOrderAcrossTheWrapAndNeverHoldsMoreThanItsCapacity)
{
    // Steps of writes and reads (frames asked), on a ring of 5 frames: what each gives, and what it holds.
    struct Step {
        int write;
        int read;
        int written;
        int readBack;
        int holds;
    };
    const Step steps[] = {{3, 2, 3, 2, 1}, {6, 0, 4, 0, 5}, {1, 4, 0, 4, 1}, {4, 9, 4, 5, 0}, {0, 1, 0, 0, 0}};
    FrameRing ring(5);
    float next = 0.0f;
    float expected = 0.0f;
    for (const Step& s : steps) {
        EXPECT_EQ(writeCounting(ring, s.write, next), s.written);
        std::vector<float> out(static_cast<std::size_t>(2 * s.read), 99.0f);
        EXPECT_EQ(ring.read(out.data(), s.read), s.readBack);
        for (int i = 0; i < s.readBack; ++i, expected += 1.0f) {
            EXPECT_EQ(out[static_cast<std::size_t>(2 * i)], expected);
            EXPECT_EQ(out[static_cast<std::size_t>(2 * i + 1)], -expected);
        }
        // Nothing past what was read is touched.
        for (int i = 2 * s.readBack; i < 2 * s.read; ++i)
            EXPECT_EQ(out[static_cast<std::size_t>(i)], 99.0f);
        EXPECT_EQ(ring.readable(), s.holds);
        EXPECT_EQ(ring.writable(), 5 - s.holds);
    }
}

TEST(FrameRing, DropLetsGoOfAllThatIsReadable)
{
    FrameRing ring(8);
    float next = 0.0f;
    ASSERT_EQ(writeCounting(ring, 6, next), 6);
    ring.drop();
    EXPECT_EQ(ring.readable(), 0);
    EXPECT_EQ(ring.writable(), 8);
    ASSERT_EQ(writeCounting(ring, 2, next), 2);
    float out[4] = {};
    ASSERT_EQ(ring.read(out, 2), 2);
    EXPECT_EQ(out[0], 6.0f);
    EXPECT_EQ(out[2], 7.0f);
}

TEST(FrameRing, AWriterAndAReaderOnTwoThreadsPassEveryFrameInOrder)
{
    constexpr int kFrames = 200000;
    FrameRing ring(97);
    std::thread writer([&] {
        float next = 0.0f;
        for (int done = 0; done < kFrames;) {
            done += writeCounting(ring, std::min(13, kFrames - done), next);
            std::this_thread::yield();
        }
    });
    float expected = 0.0f;
    bool inOrder = true;
    for (int got = 0; got < kFrames;) {
        float out[2 * 17];
        const int n = ring.read(out, 17);
        for (int i = 0; i < n; ++i, expected += 1.0f)
            inOrder = inOrder && out[2 * i] == expected && out[2 * i + 1] == -expected;
        got += n;
        if (n == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.readable(), 0);
}

} // namespace
