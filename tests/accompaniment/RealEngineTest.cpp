// The default tune and short mp3 files through the handlers and the real media engine, its output
// pulled offline: the bar follows what has been rendered and ends where the file ends, and the sound is
// not silent.

#include "accompaniment/MediaPlayer.h"
#include "accompaniment/Progress.h"
#include "accompaniment/Transport.h"
#include "engine/media/MediaEngine.h"
#include "form/FormIds.h"
#include "platform/audio/OfflineOutput.h"
#include "platform/ui/Ui.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/Skip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using accompaniment::媒体播放1;

constexpr int kRate = 48000;
constexpr int kBuffer = 256;

class RealEngine : public testing_support::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        auto engine = std::make_unique<media::MediaEngine>(&m_output);
        m_engine = engine.get();
        媒体播放1.attach(std::move(engine));
        loadWindow();   // start-up opens the default tune
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        媒体播放1.attach(nullptr);   // the engine mixes into m_output, so it goes first
    }

    // Renders `seconds` of sound, as the device's callback would; returns its RMS level.
    double pull(double seconds)
    {
        std::vector<float> block(size_t(kBuffer) * 2);
        double sum = 0;
        const int blocks = static_cast<int>(seconds * kRate / kBuffer);
        for (int i = 0; i < blocks; ++i) {
            m_output.pull(block.data(), kBuffer);
            for (float s : block)
                sum += double(s) * s;
        }
        return std::sqrt(sum / (double(blocks) * kBuffer * 2));
    }

    // Renders `ms` of sound with the file's streaming worker given time to read ahead before each block,
    // as it has in real time.
    void pullSettled(int64_t ms)
    {
        std::vector<float> block(size_t(kBuffer) * 2);
        for (int64_t done = 0; done < ms * kRate / 1000; done += kBuffer) {
            m_engine->settle();
            m_output.pull(block.data(), kBuffer);
        }
    }

    audio::OfflineOutput m_output{kRate, kBuffer};
    media::MediaEngine* m_engine = nullptr; // owned by 媒体播放1
};

TEST_F(RealEngine, TheDefaultTunePlaysOnPlayAndTheBarFollowsIt)
{
    accompaniment::onPlayClicked();
    const int scale = ui::readInt(form::标签4, ui::label::GradientBorderWidth);
    EXPECT_GT(scale, 600) << "a tune of about two minutes over 160 pixels";
    EXPECT_LT(scale, 1000);

    const double level = pull(8.0);
    EXPECT_GT(level, 1e-3) << "the tune sounds";
    const int32_t position = 媒体播放1.mediaPosition();
    // 8 seconds rendered, within one buffer of the device.
    EXPECT_NEAR(position, 8000, 1000.0 * kBuffer / kRate + 1);
    accompaniment::onProgressTick();
    EXPECT_EQ(ui::readInt(form::标签4, ui::Width), position / scale);

    // Paused, the position holds however much is rendered.
    accompaniment::onPauseClicked();
    const int32_t paused = 媒体播放1.mediaPosition();
    pull(1.0);
    EXPECT_EQ(媒体播放1.mediaPosition(), paused);

    // A release at x = 80 seeks to 80 pixels' worth of the tune.
    accompaniment::onProgressFrameReleased(80, 8, 0);
    EXPECT_NEAR(媒体播放1.mediaPosition(), 80 * scale, 1000.0 * kBuffer / kRate + 1);
    pull(1.0);
    EXPECT_GT(媒体播放1.mediaPosition(), 80 * scale);
}

// Files shorter than the bar's 160 pixels at the smallest scale of 5 ms: the position at the end is the
// file's length, so the fill ends at length ÷ scale (for 0.5 s at 100 pixels, with the timer left
// running, as the bar's rules have it); a file of 1 s reaches the bar's end and stops the timer. The
// untagged VBR file is one whose length was its first frame's guess before: 0.14 s of 0.78 s.
TEST_F(RealEngine, TheBarEndsWhereAShortFileEnds)
{
    if (std::system("{ command -v sox && command -v lame; } >/dev/null 2>&1") != 0)
        PIANO_SKIP_WITHOUT("sox and lame, to make the mp3 files");
    struct Case {
        const char* name;
        const char* encoder;
        double seconds;
        int lengthMs; // the sound the file holds: untagged, the encoder's 25 ms of delay and its padding too
        int fill;
        int timerPeriod;
    };
    for (const Case c : {Case{"half.mp3", "lame --quiet", 0.5, 500, 100, 998},
                         Case{"short-vbr.mp3", "lame --quiet -t -V 5", 0.74, 783, 156, 998},
                         Case{"second.mp3", "lame --quiet", 1.0, 1000, 166, 0}}) {
        SCOPED_TRACE(c.name);
        const std::string path = (m_tempDir / c.name).string();
        const std::string make = "cd '" + m_tempDir.string() + "' && sox -n -r 44100 -c 2 in.wav synth " +
                                 std::to_string(c.seconds) + " sine 440 vol 0.5 && " + c.encoder + " in.wav " + c.name;
        ASSERT_EQ(std::system(make.c_str()), 0);
        ASSERT_TRUE(媒体播放1.openMedia(path));
        accompaniment::onPlayClicked();
        EXPECT_EQ(媒体播放1.mediaLength(), c.lengthMs);
        const int scale = ui::readInt(form::标签4, ui::label::GradientBorderWidth);
        pullSettled(c.lengthMs + 500);
        accompaniment::onProgressTick();
        EXPECT_EQ(媒体播放1.mediaPosition(), c.lengthMs);
        EXPECT_EQ(ui::readInt(form::标签4, ui::Width), c.lengthMs / scale);
        EXPECT_EQ(ui::readInt(form::标签4, ui::Width), c.fill);
        EXPECT_EQ(ui::readInt(form::时钟1, ui::timer::Period), c.timerPeriod);
        accompaniment::onStopClicked();
    }
}

} // namespace
