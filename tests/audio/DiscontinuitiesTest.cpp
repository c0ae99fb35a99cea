#include "tests/audio/Discontinuities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr int kRate = 48000;

enum class Fault { None, Gap, Jump, Repeat };

// Two seconds of a steady sound (a 1 kHz tone, or a 262 Hz note with eight harmonics and a little noise
// as a synthesizer's organ gives), quantised to 16 bits, with one fault at 1.0 s and a quarter-wave in.
std::vector<float> signal(bool harmonics, Fault fault)
{
    std::vector<float> x;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.0005);
    long long phase = 0;
    for (int n = 0; n < 2 * kRate; ++n, ++phase) {
        if (n == kRate + 12) {
            if (fault == Fault::Jump)
                phase += 113; // a lost stretch of two and a third milliseconds
            if (fault == Fault::Repeat)
                phase -= 61;
        }
        double v = 0.0;
        if (harmonics) {
            for (int h = 1; h <= 8; ++h)
                v += 0.3 / h * std::sin(2.0 * M_PI * 262.0 * h * static_cast<double>(phase) / kRate + h);
            v += noise(random);
        } else {
            v = 0.5 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(phase) / kRate);
        }
        if (fault == Fault::Gap && n >= kRate + 12 && n < kRate + 12 + 48)
            v = 0.0;
        x.push_back(static_cast<float>(std::round(v * 32767.0) / 32767.0));
    }
    return x;
}

TEST(Discontinuities, FindsEachFaultOnceAndNothingInCleanSound)
{
    struct Case {
        bool harmonics;
        Fault fault;
        std::size_t expected;
        std::size_t silences;
    };
    const Case cases[] = {
        {false, Fault::None, 0, 0}, {false, Fault::Gap, 1, 1}, {false, Fault::Jump, 1, 0}, {false, Fault::Repeat, 1, 0},
        {true, Fault::None, 0, 0},  {true, Fault::Gap, 1, 1},  {true, Fault::Jump, 1, 0},  {true, Fault::Repeat, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "harmonics " << c.harmonics << " fault " << static_cast<int>(c.fault));
        audiotest::DiscontinuityOptions options;
        options.toneHz = c.harmonics ? 0.0 : 1000.0;
        const std::vector<float> x = signal(c.harmonics, c.fault);
        const auto events = audiotest::findDiscontinuities(x, options);
        EXPECT_EQ(events.size(), c.expected);
        if (c.expected == 1 && events.size() == 1) {
            EXPECT_NEAR(static_cast<double>(events[0]), kRate + 12, 48.0);
        }
        EXPECT_EQ(audiotest::findSilences(x, options).size(), c.silences);
    }
}

} // namespace
