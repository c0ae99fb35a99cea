#include "platform/audio/FrameRing.h"

#include <gtest/gtest.h>

#include <atomic>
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

// Reads `frames` frames and gives their left samples.
std::vector<float> readLeft(FrameRing& ring, int frames)
{
    std::vector<float> out(static_cast<std::size_t>(2 * frames));
    const int n = ring.read(out.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < n; ++i)
        left.push_back(out[static_cast<std::size_t>(2 * i)]);
    return left;
}

TEST(FrameRing, ACutPlaysOnUntilTheNewHoldsAWholeReadAndThenKeepsTheTiming)
{
    FrameRing ring(32);
    float next = 0.0f;
    ASSERT_EQ(writeCounting(ring, 10, next), 10);
    EXPECT_EQ(readLeft(ring, 3), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(ring.cut(), 7);
    EXPECT_EQ(ring.readable(), 0);
    // Another cut waits until the reader has gone over to this one.
    EXPECT_EQ(ring.cut(), -1);
    // Nothing new yet: the old plays on.
    EXPECT_EQ(readLeft(ring, 2), (std::vector<float>{3, 4}));
    // Two new frames do not hold a read of four past the two to skip, and none of them will be played.
    next = 100.0f;
    ASSERT_EQ(writeCounting(ring, 2, next), 2);
    EXPECT_EQ(ring.readable(), 0);
    EXPECT_EQ(readLeft(ring, 4), (std::vector<float>{5, 6, 7, 8}));
    // Now the new holds it, past the six old frames played since the cut.
    ASSERT_EQ(writeCounting(ring, 10, next), 10);
    EXPECT_EQ(readLeft(ring, 4), (std::vector<float>{106, 107, 108, 109}));
    EXPECT_EQ(ring.readable(), 2);
    EXPECT_EQ(ring.writable(), 30);
    EXPECT_EQ(ring.cut(), 2);
}

TEST(FrameRing, ACutGoesOverAtOnceWhenTheOldIsPlayedOutAndDropTakesIt)
{
    FrameRing ring(16);
    float next = 0.0f;
    ASSERT_EQ(writeCounting(ring, 4, next), 4);
    EXPECT_EQ(ring.cut(), 4);
    EXPECT_EQ(readLeft(ring, 8), (std::vector<float>{0, 1, 2, 3}));
    // The old is played out: nothing until the new reaches past as many as were played since the cut, then
    // whatever of it there is.
    next = 50.0f;
    ASSERT_EQ(writeCounting(ring, 3, next), 3);
    EXPECT_EQ(readLeft(ring, 8), (std::vector<float>{}));
    ASSERT_EQ(writeCounting(ring, 3, next), 3);
    EXPECT_EQ(ring.readable(), 2);
    EXPECT_EQ(readLeft(ring, 8), (std::vector<float>{54, 55}));
    // The ring full of old frames and nothing new: a cut and a drop leave nothing, and the next cut is taken.
    ASSERT_EQ(writeCounting(ring, 16, next), 16);
    EXPECT_EQ(ring.writable(), 0);
    EXPECT_EQ(ring.cut(), 16);
    ring.drop();
    EXPECT_EQ(ring.readable(), 0);
    EXPECT_EQ(ring.writable(), 16);
    EXPECT_EQ(ring.cut(), 0);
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

// The writer cuts now and then and steps its count back by what each cut dropped, as the sources do; the
// reader hears one unbroken count, and each cut's frames (the cut's number on the right) after the last's.
TEST(FrameRing, CutsOnTwoThreadsKeepTheCountUnbrokenAndGoOverInOrder)
{
    constexpr int kFrames = 200000;
    constexpr int kCuts = 50;
    FrameRing ring(2 * 97);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        float next = 0.0f;
        float cuts = 0.0f;
        for (int round = 0; !done.load(); ++round) {
            if (round % 7 == 6 && cuts < kCuts) {
                const int dropped = ring.cut();
                if (dropped >= 0) {
                    next -= static_cast<float>(dropped);
                    cuts += 1.0f;
                }
            }
            while (ring.readable() < 97) {
                int run = 13;
                float* span = ring.writeSpan(run);
                if (run == 0)
                    break;
                for (int i = 0; i < run; ++i, next += 1.0f) {
                    span[2 * i] = next;
                    span[2 * i + 1] = cuts;
                }
                ring.commit(run);
            }
            std::this_thread::yield();
        }
    });
    float expected = 0.0f;
    float cut = 0.0f;
    bool unbroken = true;
    bool inOrder = true;
    // Until every cut has been gone over to, however the two threads happen to be scheduled.
    for (int got = 0; got < kFrames || cut < kCuts;) {
        float out[2 * 17];
        const int n = ring.read(out, 17);
        for (int i = 0; i < n; ++i, expected += 1.0f) {
            unbroken = unbroken && out[2 * i] == expected;
            inOrder = inOrder && out[2 * i + 1] >= cut;
            cut = out[2 * i + 1];
        }
        got += n;
        if (n == 0)
            std::this_thread::yield();
    }
    done.store(true);
    writer.join();
    EXPECT_TRUE(unbroken);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(cut, kCuts);
}

} // namespace
