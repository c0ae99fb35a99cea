// The system's own MIDI output and media player components, unchanged, over WinMM and MCI under Wine
// (the recording MIDI driver and the private sound server that run.sh prepares).

#include "accompaniment/MediaPlayer.h"
#include "keyboard/MidiPlay.h"
#include "platform/media/mci/MciService.h"
#include "platform/midi/MidiOutputs.h"
#include "tests/support/Skip.h"
#include "tests/windows/WineEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

TEST(MidiComponentOnWindows, InstrumentAndKeyReachTheDeviceAndItIsClosedBeforeItOpensAgain)
{
    const auto record = wine_test::midiRecordFile();
    if (!record)
        PIANO_SKIP_WITHOUT("the Wine prefix with the recording MIDI driver that tests/windows/run.sh prepares");
    std::filesystem::remove(*record);

    keyboard::MidiPlay play;
    play.attach(midi::createSystemPorts());
    ASSERT_EQ(play.deviceCount(), 1);
    ASSERT_TRUE(play.selectDevice(0));
    EXPECT_TRUE(play.setInstrument(26)); // item 25 of the list
    EXPECT_TRUE(play.playNote(49));      // the key Z
    // The device takes one client at a time, so selecting it again works only when the component
    // closes it before it opens it.
    ASSERT_TRUE(play.selectDevice(0));
    play.close();
    EXPECT_EQ(wine_test::recordedMidi(*record), (Lines{"open", "c0 19", "90 31 7f", "close", "open", "close"}));
}

TEST(MediaComponentOnWindows, PlaysPausesAndStopsAndAFileMciCannotOpenLeavesNothingOpen)
{
    if (!wine_test::haveMediaFiles())
        PIANO_SKIP_WITHOUT("the sound server and files that tests/windows/run.sh prepares");
    accompaniment::MediaPlayer player;
    player.attach(std::make_unique<media::MciService>());
    ASSERT_EQ(player.alias().size(), 32u);

    ASSERT_TRUE(player.openMedia(wine_test::mediaFile("tone660.mp3")));
    const int32_t length = player.mediaLength();
    EXPECT_GE(length, 3950);
    EXPECT_LE(length, 4100);
    EXPECT_TRUE(player.playFrom(0));
    int32_t position = 0;
    for (int i = 0; i < 400 && position <= 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        position = player.mediaPosition();
    }
    EXPECT_GT(position, 0);
    EXPECT_TRUE(player.togglePause()); // pause
    EXPECT_TRUE(player.togglePause()); // resume
    EXPECT_TRUE(player.setVolume(50, 50));
    EXPECT_TRUE(player.stopMedia());
    EXPECT_EQ(player.mediaPosition(), 0);

    EXPECT_FALSE(player.openMedia(wine_test::mediaFile("not-audio.wav")));
    EXPECT_EQ(player.mediaPosition(), -1);
    EXPECT_FALSE(player.playFrom(0));
}

} // namespace
