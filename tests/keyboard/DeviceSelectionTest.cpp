// The instrument list and the device combo box: how start-up fills them and what a user's pick sends.

#include "tests/keyboard/KeyboardFixture.h"

#include <gtest/gtest.h>

namespace keyboard_testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Event = midi::RecordedEvent;
using Kind = midi::RecordedEvent::Kind;

// Adds nothing to KeyboardFixture; each test sets the devices with useDevices before start and
// acts through its pick, press and release helpers.
class DeviceSelection : public KeyboardFixture {};

TEST_F(DeviceSelection, StartUpFillsBothListsAndOpensTheFirstDevice)
{
    // Three devices; start-up is expected to open only the first, index 0, and to select it in the
    // combo box.
    useDevices({"Built-in Synthesizer", "Port B", "Port C"});
    start();
    ASSERT_EQ(ui::itemCount(form::列表框1), 128);
    EXPECT_EQ(ui::itemText(form::列表框1, 0), "Acoustic Grand Piano");
    EXPECT_EQ(ui::itemText(form::列表框1, 25), "Acoustic Guitar (steel)");
    EXPECT_EQ(ui::itemText(form::列表框1, 127), "Gunshot");
    EXPECT_EQ(ui::readInt(form::列表框1, ui::listBox::Selected), 0);
    ASSERT_EQ(ui::itemCount(form::组合框1), 3);
    EXPECT_EQ(ui::itemText(form::组合框1, 2), "Port C");
    EXPECT_EQ(ui::readInt(form::组合框1, ui::comboBox::Selected), 0);
    // The instrument was chosen while no device was open: its Program Change went nowhere.
    EXPECT_EQ(m_outputs->journal().events(), (std::vector<Event>{{Kind::Opened, 0, {}}}));
}

TEST_F(DeviceSelection, InstrumentItemKSendsProgramK)
{
    start();
    // Item k sends Program Change 0xC0 followed by k: 25 is 0x19, 26 is 0x1A, 127 is 0x7F; the
    // last case returns to item 0 after the others were picked.
    const std::pair<int, Bytes> cases[] = {
        {25, {0xC0, 0x19}}, {26, {0xC0, 0x1A}}, {127, {0xC0, 0x7F}}, {0, {0xC0, 0x00}}};
    for (const auto& [item, bytes] : cases) {
        SCOPED_TRACE(item);
        m_outputs->journal().clear();
        pickInstrument(item);
        EXPECT_EQ(sent(), bytes);
        EXPECT_TRUE(waitUntil([] { return window()->hasFocus(); })) << "the next key press plays at once";
    }
}

TEST_F(DeviceSelection, SwitchingDevicesClosesFirstAndSendsNoProgram)
{
    start();
    pickInstrument(40);
    // Cleared after the instrument pick, so the journal then holds only what the device switch
    // does: a close of port 0 and an open of port 1, with no Program Change for instrument 40.
    m_outputs->journal().clear();
    pickDevice(1);
    EXPECT_EQ(m_outputs->journal().events(), (std::vector<Event>{{Kind::Closed, 0, {}}, {Kind::Opened, 1, {}}}));
    EXPECT_TRUE(waitUntil([] { return window()->hasFocus(); }));
    press(Qt::Key_Z, scan::Z);
    // Z now plays on port 1: Note On 0x90, note 0x31 (49), velocity 0x7F.
    EXPECT_EQ(m_outputs->sentBytes(1), (Bytes{0x90, 0x31, 0x7F}));

    // Picking the open device again reopens it.
    m_outputs->journal().clear();
    pickDevice(1);
    EXPECT_EQ(m_outputs->journal().events(), (std::vector<Event>{{Kind::Closed, 1, {}}, {Kind::Opened, 1, {}}}));
}

TEST_F(DeviceSelection, DeviceThatCannotOpenLeavesTheKeysSilent)
{
    start();
    // Set after start-up, so port 0 opened normally; picking 1 closes it and the refused open
    // leaves no port open.
    m_outputs->setBehaviour(1, midi::RecordingOutputs::Behaviour::RefusesOpen);
    pickDevice(1);
    EXPECT_EQ(m_outputs->journal().openPorts(), 0);
    EXPECT_EQ(ui::readInt(form::组合框1, ui::comboBox::Selected), 1) << "the combo box still shows the pick";
    press(Qt::Key_Z, scan::Z);
    // The key still shows held although nothing is sent.
    EXPECT_EQ(held(1), 1);
    EXPECT_TRUE(sent().empty());
}

TEST_F(DeviceSelection, DeviceThatRefusesMessagesIsSurvived)
{
    useDevices({"Refusing"});
    // Set before start-up: the port opens but each send is refused, and the program must go on to
    // show the key held with the port still open.
    m_outputs->setBehaviour(0, midi::RecordingOutputs::Behaviour::RefusesSends);
    start();
    pickInstrument(3);
    press(Qt::Key_Z, scan::Z);
    EXPECT_EQ(held(1), 1);
    EXPECT_EQ(m_outputs->journal().openPorts(), 1);
}

TEST_F(DeviceSelection, WithoutDevicesTheKeysStillMoveAndNothingIsSent)
{
    useDevices({});
    start();
    EXPECT_EQ(ui::itemCount(form::列表框1), 128);
    EXPECT_EQ(ui::itemCount(form::组合框1), 0);
    // With an empty combo box the selection is -1 and no port is ever opened, so the journal stays
    // empty through the pick and the key strokes.
    EXPECT_EQ(ui::readInt(form::组合框1, ui::comboBox::Selected), -1);
    pickInstrument(25);
    press(Qt::Key_Z, scan::Z);
    EXPECT_EQ(held(1), 1);
    release(Qt::Key_Z, scan::Z);
    EXPECT_EQ(held(1), 0);
    EXPECT_TRUE(m_outputs->journal().events().empty());
}

TEST_F(DeviceSelection, ClosingTheWindowClosesTheDevice)
{
    start();
    pickDevice(1);
    // Tearing the windows down must close the open device; the last event is the close of port 1,
    // the port picked above.
    ui::destroyAllWindows();
    EXPECT_EQ(m_outputs->journal().openPorts(), 0);
    EXPECT_EQ(m_outputs->journal().events().back(), (Event{Kind::Closed, 1, {}}));
}

} // namespace
} // namespace keyboard_testing
