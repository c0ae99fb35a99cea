// What the Qt view shows and delivers on a small window of its own: the thumb, the user's selections,
// timer ticks, real key events with Tab and Esc, copies among the widgets, pixels, the picture box.

#include "platform/ui/qt/QtView.h"
#include "platform/ui/TimerControl.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/Ui.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ReadFile.h"
#include "tests/support/Skip.h"
#include "tests/ui/SelectionWrites.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QListWidget>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every ref names a component of the one window that load() builds: the window itself is component
// 1 and the controls take 10 to 17, so each ref picks out a single control.
constexpr int32_t kWin = 7;
constexpr ui::ComponentRef kWindow{kWin, 1};
constexpr ui::ComponentRef kButton{kWin, 10};
constexpr ui::ComponentRef kLabel{kWin, 11};
constexpr ui::ComponentRef kList{kWin, 12};
constexpr ui::ComponentRef kCombo{kWin, 13};
constexpr ui::ComponentRef kSlider{kWin, 14};
constexpr ui::ComponentRef kTimer{kWin, 15};
constexpr ui::ComponentRef kDialog{kWin, 16};
constexpr ui::ComponentRef kPicture{kWin, 17};

// Reaches the Qt widget behind a ref, so a test can check what the view shows and not only what
// the core reads back.
QWidget* widgetOf(ui::ComponentRef ref) { return ui::qt::widgetOf(ref); }

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::startToolkit(); }
    void TearDown() override
    {
        // The dialog test installs a driver that captures its own locals by reference; clearing
        // the driver here keeps a later test from calling it once those locals are gone.
        ui::setDialogDriver(nullptr);
        ui::destroyAllWindows();
    }

    // Each handler appends a short string to events, so a test checks both the order and the
    // content of what the window delivered by comparing one vector.
    void load()
    {
        ui::WindowDesc w;
        w.windowId = kWin;
        w.componentId = kWindow.component;
        w.caption = "test";
        w.width = 300;
        w.height = 300;
        // windowShownWhileCreated starts out true, so if onCreated never ran, the check that it
        // saw a hidden window fails too.
        w.onCreated = [this] { windowShownWhileCreated = widgetOf(kWindow)->isVisible(); };
        w.onKeyDown = [this](int code, int keys) { events.push_back("down " + std::to_string(code) + " " + std::to_string(keys)); };
        w.onKeyUp = [this](int code, int) { events.push_back("up " + std::to_string(code)); };

        // The returned pointer points into w.controls and is valid only until the next push_back,
        // so each caller sets its fields before it calls add again.
        auto add = [&](ui::Kind kind, ui::ComponentRef ref, int left) {
            ui::ControlDesc c;
            c.kind = kind;
            c.id = ref.component;
            c.left = left;
            c.top = 10;
            c.width = 60;
            c.height = 30;
            w.controls.push_back(c);
            return &w.controls.back();
        };
        add(ui::Kind::Button, kButton, 0)->onClicked = [this] { events.push_back("clicked"); };
        ui::ControlDesc* label = add(ui::Kind::Label, kLabel, 70);
        label->tag = "T";
        label->caption = "x";
        label->label.border = ui::Border::Thin;
        label->label.background = ui::Colour{96, 96, 96};
        // The gradient border width set here is read back from the copy in the copy test.
        label->label.gradient = {ui::Colour{96, 96, 96}, std::nullopt, ui::Colour{0, 0, 0}};
        label->label.gradientBorderWidth = 8;
        add(ui::Kind::ListBox, kList, 140)->onSelected = [this] { events.push_back("list selected"); };
        add(ui::Kind::ComboBox, kCombo, 210)->onSelected = [this] { events.push_back("combo selected"); };
        // The slider's top of 50 puts it below the row of controls at top 10; its position starts
        // at 75.
        ui::ControlDesc* slider = add(ui::Kind::SliderBar, kSlider, 0);
        slider->top = 50;
        slider->width = 160;
        slider->slider.position = 75;
        add(ui::Kind::Timer, kTimer, 0)->onTick = [this] { events.push_back("tick"); };
        add(ui::Kind::CommonDlg, kDialog, 0)->title = "Pick";
        add(ui::Kind::PicBox, kPicture, 0)->top = 100;
        ui::loadWindow(w);
        // Activation is asynchronous; the focus set at load arrives with it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(kWindow)));
    }

    std::vector<std::string> events;
    bool windowShownWhileCreated = true;
};

TEST_F(ToolkitTest, SliderThumbStaysWithinItsRange)
{
    load();
    auto* slider = static_cast<QSlider*>(widgetOf(kSlider));
    // Writing 150 past the maximum of 100 leaves the thumb at 100, not at the written value.
    EXPECT_EQ(ui::readInt(kSlider, ui::slider::Maximum), 100);
    ui::writeInt(kSlider, ui::slider::Position, 150);
    EXPECT_EQ(slider->value(), 100);
    ui::writeInt(kSlider, ui::slider::Position, 46);
    EXPECT_EQ(slider->value(), 46);
    // The user's moves are stored.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(ui::readInt(kSlider, ui::slider::Position), 51);
}

TEST_F(ToolkitTest, SelectionWritesClampAndFireNoEvent)
{
    load();
    for (const char* item : {"a", "b", "c"}) {
        ui::appendItem(kList, item);
        ui::appendItem(kCombo, item);
    }
    EXPECT_EQ(ui::readInt(kCombo, ui::comboBox::Selected), -1) << "adding items selects nothing";
    // The same writes go through the list's and the combo box's Selected properties and must read
    // back the same: 1 stays 1, 7 becomes the last index 2, and -9 becomes -1.
    for (auto [ref, property] : {std::pair{kList, int{ui::listBox::Selected}}, std::pair{kCombo, int{ui::comboBox::Selected}}}) {
        for (const ui_testing::SelectionWrite& w : ui_testing::kSelectionWrites) {
            ui::writeInt(ref, property, w.written);
            EXPECT_EQ(ui::readInt(ref, property), w.readBack) << "written " << w.written;
        }
    }
    // None of the writes above may reach the onSelected handlers.
    EXPECT_TRUE(events.empty());

    // A selection made by the user does fire.
    static_cast<QListWidget*>(widgetOf(kList))->setCurrentRow(0);
    auto* combo = static_cast<QComboBox*>(widgetOf(kCombo));
    // In Qt, activated is the signal for a user's choice, so emitting it stands in for a pick made
    // with the mouse.
    emit combo->activated(0);
    EXPECT_EQ(events, (std::vector<std::string>{"list selected", "combo selected"}));
}

TEST_F(ToolkitTest, ArrowKeysOnTheComboBoxSelectAsTheUser)
{
    load();
    for (const char* item : {"a", "b", "c"})
        ui::appendItem(kCombo, item);
    ui::writeInt(kCombo, ui::comboBox::Selected, 0);
    QWidget* combo = widgetOf(kCombo);
    ui::setFocus(kCombo);
    // With the focus on the combo box, Qt's own handling of the Down key moves the selection from
    // 0 to 1, and the view counts that as the user's choice.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(ui::readInt(kCombo, ui::comboBox::Selected), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"combo selected"}));
}

TEST_F(ToolkitTest, TheSamePeriodWrittenTwiceStartsTheTimerOnce)
{
    load();
    auto& timer = static_cast<ui::TimerControl&>(ui::Toolkit::instance().find(kTimer));
    ui::writeInt(kTimer, ui::timer::Period, 998);
    ui::writeInt(kTimer, ui::timer::Period, 998);
    // A second write of the same period must not restart the timer. Writing 0 and then 20 starts
    // it again, which brings the count to 2.
    EXPECT_EQ(timer.starts(), 1);
    ui::writeInt(kTimer, ui::timer::Period, 0);
    ui::writeInt(kTimer, ui::timer::Period, 20);
    EXPECT_EQ(timer.starts(), 2);
    // A 120 ms wait is six periods of 20 ms, enough for at least one tick.
    QTest::qWait(120);
    EXPECT_FALSE(events.empty()) << "a running timer ticks";
}

TEST_F(ToolkitTest, CreatedRunsWhileTheWindowIsHiddenThenItShowsWithTheFocus)
{
    load();
    EXPECT_FALSE(windowShownWhileCreated);
    EXPECT_TRUE(widgetOf(kWindow)->isVisible());
    EXPECT_TRUE(widgetOf(kWindow)->hasFocus());
}

TEST_F(ToolkitTest, KeyEventsReachTheWindowOnlyWhileItHoldsTheFocus)
{
    load();
    QWidget* window = widgetOf(kWindow);
    QTest::keyPress(window, Qt::Key_Z, Qt::ShiftModifier);
    QTest::keyRelease(window, Qt::Key_Z, Qt::ShiftModifier);
    // A release reaches the handler once no automatic repeat's press can follow it.
    const auto waitForEvents = [this](size_t count) {
        for (int i = 0; i < 1000 && events.size() < count; ++i)
            QTest::qWait(10);
    };
    waitForEvents(4);
    // Shift is a key of its own (0x10); the letter arrives as its upper-case code with Shift's bit.
    EXPECT_EQ(events, (std::vector<std::string>{"down 16 2", "down 90 2", "up 90", "up 16"}));

    events.clear();
    // After Tab, keys go to the control that holds the focus, and the window's key handlers
    // receive nothing.
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(window->hasFocus()) << "Tab moves the focus away from the window";
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Z);
    EXPECT_TRUE(events.empty());

    // With the focus back on the window, one key click records a down and an up: two events.
    ui::setFocus(kWindow);
    QTest::keyClick(window, Qt::Key_Z);
    waitForEvents(2);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ToolkitTest, EscapeClosesTheWindowFromAnyControl)
{
    load();
    QWidget* button = widgetOf(kButton);
    button->setFocus();
    // Escape is sent to the button, not to the window, and still hides the window.
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_FALSE(widgetOf(kWindow)->isVisible());
}

TEST_F(ToolkitTest, ACopyIsHiddenStackedUnderItsTemplateAndKeepsItsSettings)
{
    load();
    ui::writeInt(kLabel, ui::Visible, 1);
    ui::ComponentRef copy;
    ui::copyControl(kLabel, copy);
    ASSERT_FALSE(copy.isNull());
    EXPECT_NE(copy, kLabel);
    // The template was made visible first, so a copy that reads 0 was hidden on purpose rather
    // than copying the template's visibility.
    EXPECT_EQ(ui::readInt(copy, ui::Visible), 0);
    EXPECT_EQ(ui::readText(copy, ui::Tag), "T");
    EXPECT_EQ(ui::readText(copy, ui::label::Caption), "x");
    EXPECT_EQ(ui::readInt(copy, ui::label::GradientBorderWidth), 8);
    const QObjectList siblings = widgetOf(kLabel)->parentWidget()->children();
    // The copy comes directly before its template among the parent's children, so its index plus
    // one is the template's index.
    EXPECT_EQ(siblings.indexOf(widgetOf(copy)) + 1, siblings.indexOf(widgetOf(kLabel)));
}

TEST_F(ToolkitTest, HeldGradientIsDrawnRowByRowInsideTheBorder)
{
    load();
    ui::writeInt(kLabel, ui::Visible, 1);
    // The caption is emptied so that no text covers the sampled pixels.
    ui::writeText(kLabel, ui::label::Caption, "");
    const auto flat = widgetOf(kLabel)->grab().toImage();
    EXPECT_EQ(flat.pixelColor(30, 15), QColor(96, 96, 96));
    // Column 0 is the label's thin border, which is black; column 30 is inside it and shows the
    // background of 96.
    EXPECT_EQ(flat.pixelColor(0, 15), QColor(0, 0, 0)) << "thin border";

    ui::writeInt(kLabel, ui::label::GradientMode, 1);
    const auto held = widgetOf(kLabel)->grab().toImage();
    // Inner height 28: stops 28 apart, 96 at the top row falling toward black.
    for (int y = 0; y < 28; ++y) {
        // The cast truncates toward zero. For example, row 14 gives 96 - 48 = 48, and row 27 gives
        // -92.57, which becomes -92, so 4.
        const int expected = 96 + static_cast<int>(-96.0 * y / 28);
        EXPECT_EQ(held.pixelColor(30, 1 + y), QColor(expected, expected, expected)) << "row " << y;
    }
}

TEST_F(ToolkitTest, DialogKeepsTheConfirmedFileNameAndCancelChangesNothing)
{
    load();
    std::vector<ui::DialogRequest> asked;
    std::optional<std::string> answer = "/music/a.mp3";
    // The driver records each request and returns answer; returning an empty optional stands for
    // Cancel.
    ui::setDialogDriver([&](const ui::DialogRequest& r) { asked.push_back(r); return answer; });
    ui::writeText(kDialog, ui::dialog::Filter, "音乐文件|*.mp3;*.wav;*.mid");
    EXPECT_TRUE(ui::openFileDialog(kDialog));
    EXPECT_EQ(ui::readText(kDialog, ui::dialog::FileName), "/music/a.mp3");
    answer.reset();
    // A cancelled dialog returns false and leaves the last confirmed file name in place.
    EXPECT_FALSE(ui::openFileDialog(kDialog));
    EXPECT_EQ(ui::readText(kDialog, ui::dialog::FileName), "/music/a.mp3");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Pick");
    EXPECT_EQ(asked[0].filter, "音乐文件|*.mp3;*.wav;*.mid");
    EXPECT_EQ(asked[0].fileName, "");
    EXPECT_EQ(asked[1].fileName, "/music/a.mp3") << "the next dialog starts from the last confirmed path";
}

TEST_F(ToolkitTest, PictureBoxShowsOnlyWhatDecodes)
{
    load();
    // These twelve bytes decode to no image; the box keeps them as written and draws only its
    // background.
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    ui::writeBytes(kPicture, ui::picBox::Picture, png);
    EXPECT_EQ(ui::readBytes(kPicture, ui::picBox::Picture), png) << "the bytes are kept as written";
    const auto shown = widgetOf(kPicture)->grab().toImage();
    EXPECT_EQ(shown.pixelColor(30, 15), QColor(240, 240, 240)) << "an empty box shows its background";
}

TEST_F(ToolkitTest, PictureBoxAnimatesOnItsOwn)
{
    PIANO_NEED_CORPUS();
    load();
    ui::writeInt(kPicture, ui::Visible, 1);
    ui::writeBytes(kPicture, ui::picBox::Picture,
                   testsupport::readBytes(std::filesystem::path(PIANO_CORPUS_DIR) / "gif/pygif-test-suite/animation.gif"));
    QWidget* box = widgetOf(kPicture);
    const QImage first = box->grab().toImage();
    QElapsedTimer clock;
    clock.start();
    // Grabs the box every 20 ms until its pixels differ from the first grab, giving up after 10 s.
    while (box->grab().toImage() == first && clock.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_NE(box->grab().toImage(), first) << "the next frame shows after the first one's delay";
}

} // namespace
