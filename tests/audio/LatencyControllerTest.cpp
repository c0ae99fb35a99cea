#include "platform/audio/LatencyController.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using audio::LatencyController;

constexpr int kRate = 48000;

LatencyController::Options options()
{
    LatencyController::Options o;
    o.sampleRate = kRate;
    o.minMs = 5.0;
    o.maxMs = 320.0;
    o.startMs = 10.0;
    o.steadySeconds = 30.0;
    o.maxSteadySeconds = 480.0;
    return o;
}

// A stream on a simulated machine: every half second it stalls for `stallMs`, and the stream underruns
// when its buffer is shorter than the stall. The stall length can change while it runs.
class SimulatedStream {
public:
    explicit SimulatedStream(LatencyController& controller) : m_controller(controller) {}

    void run(double seconds, double stallMs)
    {
        const long long step = kRate / 2;
        for (long long t = 0; t < static_cast<long long>(seconds * kRate); t += step) {
            m_now += step;
            if (m_controller.bufferMs() < stallMs) {
                m_underruns.push_back(m_now);
                (void)m_controller.underrun();
            } else {
                (void)m_controller.played(step);
            }
        }
    }

    // The most underruns in any window of `seconds` that starts at or after `fromSeconds`.
    int worstWindow(double fromSeconds, double seconds) const
    {
        int worst = 0;
        for (std::size_t i = 0; i < m_underruns.size(); ++i) {
            if (m_underruns[i] < fromSeconds * kRate)
                continue;
            int n = 0;
            for (std::size_t j = i; j < m_underruns.size() && m_underruns[j] < m_underruns[i] + seconds * kRate; ++j)
                ++n;
            worst = std::max(worst, n);
        }
        return worst;
    }
    int underrunsBefore(double seconds) const
    {
        int n = 0;
        for (long long t : m_underruns)
            n += t < seconds * kRate;
        return n;
    }
    int underrunsAfter(double seconds) const
    {
        int n = 0;
        for (long long t : m_underruns)
            n += t >= seconds * kRate;
        return n;
    }
    double now() const { return static_cast<double>(m_now) / kRate; }

private:
    LatencyController& m_controller;
    long long m_now = 0;
    std::deque<long long> m_underruns;
};

TEST(LatencyController, UnderrunRaisesTwoRungsAndSteadyPlayLowersOne)
{
    LatencyController c(options());
    EXPECT_NEAR(c.bufferMs(), 10.0, 0.1);
    EXPECT_TRUE(c.underrun());
    EXPECT_NEAR(c.bufferMs(), 20.0, 0.1);
    EXPECT_FALSE(c.played(29 * kRate));
    EXPECT_TRUE(c.played(1 * kRate));
    EXPECT_NEAR(c.bufferMs(), 14.1, 0.1);
    // Never past the ends of the ladder.
    for (int i = 0; i < 20; ++i)
        (void)c.underrun();
    EXPECT_NEAR(c.bufferMs(), 320.0, 0.5);
    EXPECT_FALSE(c.underrun());
    LatencyController low(options());
    for (int i = 0; i < 40; ++i)
        (void)low.played(480LL * kRate);
    EXPECT_NEAR(low.bufferMs(), 5.0, 0.1);
    EXPECT_FALSE(low.played(480LL * kRate));
}

TEST(LatencyController, SettlesAboveTheStallsOfABusyMachineAndProbesRarely)
{
    // This machine's stalls: up to about 157 ms.
    LatencyController c(options());
    SimulatedStream stream(c);
    stream.run(3600.0, 157.0);
    EXPECT_GE(c.bufferMs(), 157.0);
    EXPECT_LE(c.bufferMs(), 160.0 * 1.5);
    // After the first 10 s: at most one dropout in any 30 s, and the failed tries grow rarer.
    EXPECT_LE(stream.worstWindow(10.0, 30.0), 1);
    EXPECT_LE(stream.underrunsAfter(10.0), 10);
    EXPECT_LE(stream.worstWindow(600.0, 450.0), 1);
}

TEST(LatencyController, ComesBackDownWhenTheStallsEnd)
{
    LatencyController c(options());
    SimulatedStream stream(c);
    stream.run(1800.0, 157.0);
    ASSERT_GE(c.bufferMs(), 157.0);
    // A desktop without stalls (2 ms of scheduling jitter): the buffer returns to the bottom rungs.
    stream.run(1800.0, 2.0);
    EXPECT_LE(c.bufferMs(), 12.0);
}

TEST(LatencyController, TableOfStallsGivesTheLowestRungAboveEach)
{
    for (double stall : {3.0, 11.0, 30.0, 75.0, 200.0}) {
        LatencyController c(options());
        SimulatedStream stream(c);
        stream.run(1800.0, stall);
        EXPECT_GE(c.bufferMs(), std::min(stall, 320.0)) << stall;
        EXPECT_LT(c.bufferMs(), std::max(5.0, stall) * 1.42 * 1.42) << stall;
    }
}

TEST(LatencyController, StartsSafeComesDownARungPerStretchAndTriesBelowItsWarmUpOnlyAfterASteadyOne)
{
    // The program's own settings: it starts at 28 ms and warms up to 7 ms, a rung per 15 s played.
    LatencyController::Options o;
    o.sampleRate = kRate;
    LatencyController c(o);
    // Buffer in force after each second played, for the first three minutes.
    std::vector<double> ms;
    for (int second = 0; second < 180; ++second) {
        (void)c.played(kRate);
        ms.push_back(c.bufferMs());
    }
    EXPECT_NEAR(ms[13], 28.3, 0.1);
    EXPECT_NEAR(ms[14], 20.0, 0.1);
    EXPECT_NEAR(ms[29], 14.1, 0.1);
    EXPECT_NEAR(ms[44], 10.0, 0.1);
    EXPECT_NEAR(ms[59], 7.07, 0.1);
    // Below 7 ms only after a whole steady stretch there.
    EXPECT_NEAR(ms[88], 7.07, 0.1);
    EXPECT_NEAR(ms[89], 5.0, 0.1);
    EXPECT_NEAR(ms[179], 5.0, 0.1);
}

TEST(LatencyController, AnUnderrunEndsTheWarmUp)
{
    LatencyController::Options o = options();
    o.startMs = 14.0;
    o.warmUpToMs = 7.0;
    LatencyController c(o);
    EXPECT_TRUE(c.underrun());
    EXPECT_NEAR(c.bufferMs(), 28.3, 0.1);
    // From here the plain stretch: no step down after a warm-up's 15 s.
    EXPECT_FALSE(c.played(29 * kRate));
    EXPECT_TRUE(c.played(1 * kRate));
    EXPECT_NEAR(c.bufferMs(), 20.0, 0.1);
}

TEST(LatencyController, AStartUpStallIsNoDropoutAndTheLatencySettlesWhereTheOldStartSettled)
{
    // Machines that stall while the program starts (its first seconds) and less afterwards. The old rule
    // started at 7 ms with no warm-up.
    struct Machine {
        double startUpStallMs;
        double startUpSeconds;
        double stallMs;
    };
    const Machine machines[] = {{12.0, 5.0, 2.0}, {12.0, 5.0, 6.0}, {9.0, 2.0, 3.0}, {0.0, 0.0, 2.0}, {13.0, 8.0, 4.5},
                                {16.0, 15.0, 4.5}};
    for (const Machine& m : machines) {
        LatencyController::Options now;
        now.sampleRate = kRate;
        LatencyController::Options old = now;
        old.startMs = 7.0;
        old.warmUpToMs = 7.0;
        LatencyController c(now);
        LatencyController before(old);
        SimulatedStream stream(c);
        SimulatedStream streamBefore(before);
        for (SimulatedStream* s : {&stream, &streamBefore}) {
            s->run(m.startUpSeconds, m.startUpStallMs);
            s->run(3600.0 - m.startUpSeconds, m.stallMs);
        }
        const std::string name = std::to_string(m.startUpStallMs) + "/" + std::to_string(m.stallMs);
        EXPECT_EQ(stream.underrunsBefore(60.0), 0) << name;
        EXPECT_NEAR(c.bufferMs(), before.bufferMs(), 0.01) << name;
    }
}

} // namespace
