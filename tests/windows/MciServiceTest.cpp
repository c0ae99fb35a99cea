// The MCI media service against Wine's MCI devices, sounding into the private PulseAudio server that
// tests/windows/run.sh starts (it also makes the files). What the sound is like is checked from a
// recording on the Linux side; here: opens, lengths, positions, modes and error codes.

#include "platform/media/mci/MciService.h"
#include "tests/support/Skip.h"
#include "tests/windows/WineEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace media {
namespace {

using namespace std::chrono_literals;

using wine_test::mediaFile;

long replyNumber(MciService& mci, const std::string& command)
{
    std::string reply;
    const uint32_t result = mci.sendString(command, reply);
    EXPECT_EQ(result, 0u) << command << ": " << MciService::errorText(result);
    return result == 0 ? std::strtol(reply.c_str(), nullptr, 10) : -1;
}

std::string replyText(MciService& mci, const std::string& command)
{
    std::string reply;
    const uint32_t result = mci.sendString(command, reply);
    EXPECT_EQ(result, 0u) << command << ": " << MciService::errorText(result);
    return reply;
}

// Wine's MCI reports the position in steps; wait for a step, without assuming how long it takes.
long waitForPositionAbove(MciService& mci, const std::string& alias, long floor)
{
    long position = -1;
    for (int i = 0; i < 400 && position <= floor; ++i) {
        std::this_thread::sleep_for(50ms);
        position = replyNumber(mci, "status " + alias + " position");
    }
    return position;
}

class MciServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!wine_test::haveMediaFiles())
            PIANO_SKIP_WITHOUT("the sound server and files that tests/windows/run.sh prepares");
    }
};

TEST_F(MciServiceTest, WaveAndMp3PlayPauseAndStopWithTheirPositionMoving)
{
    struct Case {
        const char* type;
        const char* file;
    };
    // Both files hold 4 s of a tone (see run.sh); an mp3's encoder adds up to a frame or two.
    for (const Case& c : {Case{"waveaudio", "tone440.wav"}, Case{"MPEGvideo", "tone660.mp3"}}) {
        SCOPED_TRACE(c.file);
        MciService mci;
        const uint32_t opened = mci.open(c.type, mediaFile(c.file), "0123456789abcdef0123456789abcdef");
        ASSERT_EQ(opened, 0u) << MciService::errorText(opened);
        const std::string alias = "0123456789abcdef0123456789abcdef";
        EXPECT_EQ(replyText(mci, "set " + alias + " time format milliseconds"), "");
        const long length = replyNumber(mci, "status " + alias + " length");
        EXPECT_GE(length, 3950);
        EXPECT_LE(length, 4100);

        EXPECT_EQ(replyText(mci, "play " + alias + " from 0"), "");
        EXPECT_EQ(replyText(mci, "status " + alias + " mode"), "playing");
        const long moving = waitForPositionAbove(mci, alias, 0);
        EXPECT_GT(moving, 0);
        EXPECT_LT(moving, 4100);

        EXPECT_EQ(replyText(mci, "pause " + alias), "");
        EXPECT_EQ(replyText(mci, "status " + alias + " mode"), "paused");
        const long paused = replyNumber(mci, "status " + alias + " position");
        std::this_thread::sleep_for(700ms);
        EXPECT_EQ(replyNumber(mci, "status " + alias + " position"), paused);

        EXPECT_EQ(replyText(mci, "resume " + alias), "");
        EXPECT_GT(waitForPositionAbove(mci, alias, paused), paused);
        EXPECT_EQ(replyText(mci, "stop " + alias), "");
        EXPECT_EQ(replyText(mci, "seek " + alias + " to start"), "");
        EXPECT_EQ(replyNumber(mci, "status " + alias + " position"), 0);
        EXPECT_EQ(replyText(mci, "close " + alias), "");
    }
}

TEST_F(MciServiceTest, AFileItCannotOpenGivesAnErrorCodeAndLeavesNothingOpen)
{
    struct Case {
        const char* type;
        const char* file;
    };
    const Case cases[] = {
        {"waveaudio", "not-audio.wav"},  // text under a sound file's name
        {"waveaudio", "missing.wav"},
        {"MPEGvideo", "missing.mp3"},
        {"nosuchdevice", "tone440.wav"}, // a device type MCI does not have
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.file);
        MciService mci;
        EXPECT_NE(mci.open(c.type, mediaFile(c.file), "bad"), 0u);
        std::string reply = "stale";
        EXPECT_NE(mci.sendString("status bad mode", reply), 0u);
        EXPECT_EQ(reply, "");
    }
}

// Paths are UTF-8 inside and UTF-16 at MCI's edge. (Wine's wave device turns the name into the ANSI code
// page before it opens the file, so under Wine this needs code page 936, as on a Chinese Windows.)
TEST_F(MciServiceTest, AFileWithAChineseNameOpens)
{
    MciService mci;
    const uint32_t opened = mci.open("waveaudio", mediaFile("苍海一声笑 伴奏.wav"), "chinese");
    ASSERT_EQ(opened, 0u) << MciService::errorText(opened);
    EXPECT_EQ(replyText(mci, "set chinese time format milliseconds"), "");
    EXPECT_EQ(replyNumber(mci, "status chinese length"), 4000);
}

// The default tune is a MIDI file: MCI's sequencer plays it through the MIDI mapper on the system's
// MIDI device, which here is the recording driver.
TEST_F(MciServiceTest, TheDefaultTunePlaysOnTheSystemsMidiDevice)
{
    const auto record = wine_test::midiRecordFile();
    if (!record)
        PIANO_SKIP_WITHOUT("the Wine prefix with the recording MIDI driver that tests/windows/run.sh prepares");
    std::filesystem::remove(*record);
    {
        MciService mci;
        const uint32_t opened = mci.open("Sequencer", mediaFile("苍海一声笑.mid"), "tune");
        ASSERT_EQ(opened, 0u) << MciService::errorText(opened);
        EXPECT_EQ(replyText(mci, "set tune time format milliseconds"), "");
        const long length = replyNumber(mci, "status tune length");
        EXPECT_GT(length, 60000); // about two minutes
        EXPECT_LT(length, 300000);
        EXPECT_EQ(replyText(mci, "play tune from 0"), "");
        EXPECT_GT(waitForPositionAbove(mci, "tune", 500), 500);
        EXPECT_EQ(replyText(mci, "stop tune"), "");
        EXPECT_EQ(replyText(mci, "close tune"), "");
    }
    const std::vector<std::string> lines = wine_test::recordedMidi(*record);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "open");
    EXPECT_EQ(lines.back(), "close");
    const auto soundingNoteOn = [](const std::string& line) {
        return line.size() == 8 && line[0] == '9' && line.substr(6) != "00";
    };
    EXPECT_GT(std::count_if(lines.begin(), lines.end(), soundingNoteOn), 0);
}

TEST_F(MciServiceTest, TheServiceClosesWhatItOpenedWhenItGoes)
{
    {
        MciService mci;
        ASSERT_EQ(mci.open("waveaudio", mediaFile("tone440.wav"), "left"), 0u);
        EXPECT_EQ(replyText(mci, "play left from 0"), "");
    }
    MciService later;
    std::string reply;
    EXPECT_NE(later.sendString("status left mode", reply), 0u);
    // The file is free again: it opens under the same alias.
    EXPECT_EQ(later.open("waveaudio", mediaFile("tone440.wav"), "left"), 0u);
}

} // namespace
} // namespace media
