// The program's WASAPI output under Wine (its audio engine over a private PulseAudio server): it opens
// the default device, renders its sources at the device's pace from a thread of its own, stops while
// every source is idle and starts again when woken, and counts a stall of its thread as an underrun,
// which raises the keyboard's queue. The pitch of what reaches the sound server is checked by run.sh.

#include "ToneSource.h"
#include "platform/audio/WasapiOutput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

namespace {

using audio::WasapiOutput;
using wine_test::ToneSource;

// Waits for `condition` for up to 10 s: a stalled machine only makes it take longer.
bool eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        Sleep(10);
    }
    return condition();
}

std::unique_ptr<WasapiOutput> openKeyboard()
{
    WasapiOutput::Options options;
    options.role = audio::OutputRole::Keyboard;
    options.logLatency = false;
    return WasapiOutput::open(options);
}

TEST(WasapiOutput, OpensTheDefaultDeviceAndRendersItsSources)
{
    for (audio::OutputRole role : {audio::OutputRole::Keyboard, audio::OutputRole::Accompaniment}) {
        WasapiOutput::Options options;
        options.role = role;
        options.logLatency = false;
        auto output = WasapiOutput::open(options);
        ASSERT_TRUE(output);
        // The private server's null sink mixes at 48 kHz, and the stream takes the device's rate.
        EXPECT_EQ(output->sampleRate(), 48000);
        EXPECT_GT(output->periodFrames(), 0);
        EXPECT_EQ(output->bufferFrames(), WasapiOutput::kChunkFrames);
        EXPECT_EQ(output->connections(), 1);
        ToneSource tone(440, output->sampleRate());
        ASSERT_TRUE(output->addSource(&tone));
        EXPECT_TRUE(eventually([&] { return tone.frames() > output->sampleRate() / 2; }));
        // What it keeps queued, a period and the device: the keyboard's a few periods, the
        // accompaniment's its long buffer.
        if (role == audio::OutputRole::Keyboard)
            EXPECT_LT(output->latencyMs(), 200.0);
        else
            EXPECT_GT(output->latencyMs(), 250.0);
        output->removeSource(&tone);
        const long long after = tone.frames();
        Sleep(100);
        EXPECT_EQ(tone.frames(), after) << "a removed source is not rendered";
    }
}

TEST(WasapiOutput, StopsWhileEverySourceIsIdleAndStartsAgainWhenWoken)
{
    auto output = openKeyboard();
    ASSERT_TRUE(output);
    ToneSource tone(440, output->sampleRate());
    ASSERT_TRUE(output->addSource(&tone));
    ASSERT_TRUE(eventually([&] { return tone.frames() > 0; }));
    EXPECT_FALSE(output->paused());

    tone.setPlaying(false);
    ASSERT_TRUE(eventually([&] { return output->paused(); }));
    // Stopped: the thread waits for a wake and renders nothing, however long nothing sounds.
    const long long rendered = output->renderedFrames();
    Sleep(300);
    EXPECT_EQ(output->renderedFrames(), rendered);
    EXPECT_TRUE(output->paused());

    tone.setPlaying(true);
    output->wake();
    EXPECT_TRUE(eventually([&] { return output->renderedFrames() > rendered + output->sampleRate() / 4; }));
    EXPECT_FALSE(output->paused());
    output->removeSource(&tone);
}

TEST(WasapiOutput, AStalledThreadIsAnUnderrunAndRaisesTheKeyboardsQueue)
{
    auto output = openKeyboard();
    ASSERT_TRUE(output);
    ToneSource tone(440, output->sampleRate());
    ASSERT_TRUE(output->addSource(&tone));
    ASSERT_TRUE(eventually([&] { return tone.frames() > output->sampleRate() / 4; }));
    const long long before = output->underruns();
    const double latency = output->latencyMs();

    tone.stallNextRender(200);
    ASSERT_TRUE(eventually([&] { return output->underruns() > before; }));
    EXPECT_TRUE(eventually([&] { return output->latencyMs() > latency; }))
        << "latency stayed at " << output->latencyMs() << " ms";
    output->removeSource(&tone);
}

} // namespace
