// The WinMM device list and ports against Wine's multimedia library with the recording driver of
// driver/: what the program sends is what the device receives, byte for byte, and nothing more.

#include "platform/midi/winmm/WinMmOutputs.h"
#include "tests/support/Skip.h"
#include "tests/windows/WineEnvironment.h"

#include <gtest/gtest.h>

namespace midi {
namespace {

class WinMmPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto record = wine_test::midiRecordFile();
        if (!record)
            PIANO_SKIP_WITHOUT("the Wine prefix with the recording MIDI driver that tests/windows/run.sh prepares");
        m_record = *record;
        std::filesystem::remove(m_record);
    }

    std::vector<std::string> recorded() const { return wine_test::recordedMidi(m_record); }

    std::filesystem::path m_record;
};

using Lines = std::vector<std::string>;

TEST_F(WinMmPortTest, ListsTheSystemsDeviceWithItsNameCutOnACharacterBoundary)
{
    const std::unique_ptr<MidiOutputs> outputs = createSystemPorts();
    ASSERT_EQ(outputs->count(), 1);
    // The driver's name takes 36 bytes of UTF-8; the list keeps 31 at most and never half a character.
    EXPECT_EQ(outputs->name(0), "钢琴测试录音 MIDI 输出");
    EXPECT_EQ(outputs->name(1), "");
    EXPECT_EQ(outputs->name(-1), "");
    EXPECT_EQ(outputs->open(1), nullptr);
    EXPECT_EQ(outputs->open(-1), nullptr);
    EXPECT_TRUE(recorded().empty());
}

TEST_F(WinMmPortTest, ShortMessagesArriveAsTheirBytesAndNothingElse)
{
    const std::unique_ptr<MidiOutputs> outputs = createSystemPorts();
    std::unique_ptr<MidiPort> port = outputs->open(0);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->send(0x7F3190)); // Note On 49 at full velocity
    EXPECT_TRUE(port->send(0x19C0));   // Program Change 25
    // Malformed: no status byte, a data byte with its top bit set, the start of a SysEx dump.
    for (std::uint32_t bad : {0x7F31u, 0x803190u, 0xF0u})
        EXPECT_FALSE(port->send(bad)) << std::hex << bad;
    port.reset();
    EXPECT_EQ(recorded(), (Lines{"open", "90 31 7f", "c0 19", "close"}));
}

TEST_F(WinMmPortTest, ADeviceThatIsTakenIsSurvivedAndOpensAgainOnceClosed)
{
    const std::unique_ptr<WinMmOutputs> outputs = WinMmOutputs::create();
    std::unique_ptr<MidiPort> first = outputs->open(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(outputs->open(0), nullptr);
    EXPECT_FALSE(outputs->lastError().empty()); // the system's text, kept for the log
    first.reset();
    std::unique_ptr<MidiPort> second = outputs->open(0);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->send(0x7F3190));
    second.reset();
    EXPECT_EQ(recorded(), (Lines{"open", "close", "open", "90 31 7f", "close"}));
}

} // namespace
} // namespace midi
