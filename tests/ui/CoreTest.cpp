// The toolkit core's rules with no display and no window system: a recording view stands where a
// platform's view would be, and the test reports input as a view does.

#include "platform/ui/Animation.h"
#include "platform/ui/TimerControl.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/Ui.h"
#include "platform/ui/View.h"
#include "tests/support/ReadFile.h"
#include "tests/support/Skip.h"
#include "tests/ui/SelectionWrites.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWin = 9;
constexpr ui::ComponentRef kWindow{kWin, 1};
constexpr ui::ComponentRef kButton{kWin, 10};
constexpr ui::ComponentRef kLabel{kWin, 11};
constexpr ui::ComponentRef kList{kWin, 12};
constexpr ui::ComponentRef kCombo{kWin, 13};
constexpr ui::ComponentRef kSlider{kWin, 14};
constexpr ui::ComponentRef kTimer{kWin, 15};
constexpr ui::ComponentRef kDialog{kWin, 16};
constexpr ui::ComponentRef kPicture{kWin, 17};
constexpr ui::ComponentRef kShape{kWin, 18};
constexpr ui::ComponentRef kFill{kWin, 19};   // inside the shape box

// Only the component number is printed, so recorded calls name controls by that number; for
// example, kShape appears as "18". Every test here uses the one window kWin, so dropping the
// window id loses nothing.
std::string id(ui::ComponentRef ref) { return std::to_string(ref.component); }

// Writes down what the core asks of the screen, and gives the focus the way a window system does: the
// window learns that it gained or lost it.
class RecordingView final : public ui::View {
public:
    // Each request from the core is recorded in order as a readable string. Tests compare a slice
    // or the whole list, often after clearing it, to see only what one write caused.
    std::vector<std::string> calls;
    // Each filter of a dialog request adds one entry. Entries are never cleared, so they build up
    // across requests.
    std::vector<std::string> dialogFilters;
    // This is returned as the dialog's result; an empty value stands for a dialog the user
    // dismissed.
    std::optional<std::string> dialogAnswer;
    // This stays -1 until a picture reaches the view, then holds that picture's frame count. It is
    // kept out of calls, so the call list in the animation test holds only timer and frame steps.
    int pictureFrames = -1;

    void createWindow(const ui::WindowDesc& desc, const picture::Frame* icon) override
    {
        calls.push_back("window " + std::to_string(desc.windowId) + (icon ? " with icon" : ""));
    }
    // A window system focuses a window it shows, so the recorded sequence ends "show window" then
    // "focus 1".
    void showWindow(int32_t) override
    {
        calls.push_back("show window");
        setFocus(kWindow);
    }
    void closeWindow(int32_t) override { calls.push_back("close window"); }
    // Nothing is recorded here, so the fixture's TearDown leaves no trace in calls.
    void destroyWindow(int32_t) override {}
    void createControl(ui::ComponentRef ref, const ui::ControlDesc&) override { calls.push_back("create " + id(ref)); }
    void place(ui::ComponentRef ref, ui::Rect r) override
    {
        calls.push_back("place " + id(ref) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                        std::to_string(r.width) + "x" + std::to_string(r.height));
    }
    void setVisible(ui::ComponentRef ref, bool visible) override
    {
        calls.push_back((visible ? "show " : "hide ") + id(ref));
    }
    void setEnabled(ui::ComponentRef ref, bool enabled) override { calls.push_back((enabled ? "enable " : "disable ") + id(ref)); }
    void raise(ui::ComponentRef ref) override { calls.push_back("raise " + id(ref)); }
    void stackUnder(ui::ComponentRef ref, ui::ComponentRef sibling) override
    {
        calls.push_back("stack " + id(ref) + " under " + id(sibling));
    }
    void setText(ui::ComponentRef ref, std::string_view text) override { calls.push_back("text " + id(ref) + " " + std::string(text)); }
    void repaint(ui::ComponentRef ref) override { calls.push_back("repaint " + id(ref)); }
    void appendItem(ui::ComponentRef ref, std::string_view text) override { calls.push_back("item " + id(ref) + " " + std::string(text)); }
    void selectItem(ui::ComponentRef ref, int index) override { calls.push_back("select " + id(ref) + " " + std::to_string(index)); }
    // The ref is left out because the window has one slider.
    void setSliderThumb(ui::ComponentRef, int position) override { calls.push_back("thumb " + std::to_string(position)); }
    void showPicture(ui::ComponentRef, picture::Picture&& picture) override { pictureFrames = int(picture.frames.size()); }
    void showFrame(ui::ComponentRef, size_t frame) override { calls.push_back("frame " + std::to_string(frame)); }
    void setTimer(ui::ComponentRef, int periodMs) override { calls.push_back("timer " + std::to_string(periodMs)); }
    // This stands for both the core's request and the window system's answer. It records the
    // request, then tells the core whether the window itself now holds the focus, which is true
    // only for kWindow. Key routing and Tab walking depend on that report.
    void setFocus(ui::ComponentRef ref) override
    {
        calls.push_back("focus " + id(ref));
        ui::input::windowFocusChanged(kWin, ref == kWindow);
    }
    // Each filter is flattened into its description and bracketed patterns, so "音乐文件" with *.mp3,
    // *.wav and *.mid becomes "音乐文件 [*.mp3][*.wav][*.mid]".
    std::optional<std::string> openFileDialog(int32_t, const ui::FileDialogRequest& request) override
    {
        for (const ui::FileFilter& f : request.filters) {
            std::string patterns;
            for (const std::string& p : f.patterns)
                patterns += "[" + p + "]";
            dialogFilters.push_back(f.description + " " + patterns);
        }
        return dialogAnswer;
    }
    void processPendingEvents() override {}
    void run() override {}
    void enableVisualStyle(int) override {}
};

// The recording view is installed before each test. Afterwards every window is destroyed before
// the view is removed, so no toolkit state carries into the next test.
class Core : public ::testing::Test {
protected:
    void SetUp() override { ui::setView(&view); }
    void TearDown() override
    {
        ui::destroyAllWindows();
        ui::setView(nullptr);
    }

    // Every control shares the box 10,10 60x30. The returned reference points into form.controls,
    // and a later push_back can move that storage, so each caller in load finishes with it before
    // the next add.
    ui::ControlDesc& add(ui::Kind kind, ui::ComponentRef ref, bool visible = true)
    {
        ui::ControlDesc c;
        c.kind = kind;
        c.id = ref.component;
        c.left = 10;
        c.top = 10;
        c.width = 60;
        c.height = 30;
        c.visible = visible;
        form.controls.push_back(c);
        return form.controls.back();
    }

    // A window of every kind that has rules of its own, in form order (the first lies on top).
    void load()
    {
        form.windowId = kWin;
        form.componentId = kWindow.component;
        form.width = 300;
        form.height = 300;
        // The window's Visible value is read at the moment the handler runs, which lets the first
        // test show that created runs before the window shows.
        form.onCreated = [this] {
            events.push_back("created, window visible " + std::to_string(ui::readInt(kWindow, ui::Visible)));
        };
        form.onKeyDown = [this](int code, int keys) { events.push_back("down " + std::to_string(code) + " " + std::to_string(keys)); };
        form.onKeyUp = [this](int code, int) { events.push_back("up " + std::to_string(code)); };
        form.onDeactivated = [this] { events.push_back("deactivated"); };
        add(ui::Kind::Button, kButton).onClicked = [this] { events.push_back("clicked"); };
        // The label starts hidden. Its height of 48 and thin border give the 58x46 inner box that
        // the face test expects.
        ui::ControlDesc& label = add(ui::Kind::Label, kLabel, false);
        label.tag = "T";
        label.caption = "x";
        label.label.border = ui::Border::Thin;
        label.label.background = ui::Colour{96, 96, 96};
        // The top colour is grey, the middle is unset and the bottom is black.
        label.label.gradient = {ui::Colour{96, 96, 96}, std::nullopt, ui::Colour{0, 0, 0}};
        label.label.gradientBorderWidth = 8;
        label.label.wordWrap = true;
        label.height = 48;
        label.onLeftReleased = [this](int x, int y, int keys) {
            events.push_back("released " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(keys));
        };
        add(ui::Kind::ListBox, kList).onSelected = [this] { events.push_back("list selected"); };
        add(ui::Kind::ComboBox, kCombo).onSelected = [this] { events.push_back("combo selected"); };
        // The slider starts at 75 and its maximum reads back as 100.
        add(ui::Kind::SliderBar, kSlider).slider.position = 75;
        // The timer and the dialog never reach the view as controls, so no "create 15" or "create
        // 16" is recorded.
        add(ui::Kind::Timer, kTimer, false).onTick = [this] { events.push_back("tick"); };
        add(ui::Kind::CommonDlg, kDialog, false).title = "Pick";
        add(ui::Kind::PicBox, kPicture);
        // The fill comes before its parent shape in form order, so in the made-last-to-first order
        // the shape is created ahead of it.
        ui::ControlDesc& fill = add(ui::Kind::Label, kFill);
        fill.parentId = kShape.component;
        ui::ControlDesc& shape = add(ui::Kind::ShapeBox, kShape);
        shape.width = 160;
        shape.height = 16;
        // A 160x16 box with an outline 2 wide leaves the fill area 2,2 at (160-4)x(16-4), which is
        // 156x12.
        shape.shape = {.background = {0, 136, 255}, .outline = {0, 0, 0}, .outlineWidth = 2, .fill = {0, 0, 128}};
        // Every control must be in the form before this call, because the window is built from the
        // form as it stands.
        ui::loadWindow(form);
    }

    RecordingView view;
    ui::WindowDesc form;
    std::vector<std::string> events;
};

TEST_F(Core, LoadsHiddenStacksInFormOrderShowsThenRunsCreatedBeforeTheWindowShows)
{
    load();
    // Made last to first (the shape box before the label inside it), each hidden; then stacked in the
    // same order, so that the form's first control ends on top. Kinds without a view are not shown.
    std::vector<std::string> creates, raises;
    for (const std::string& c : view.calls) {
        if (c.starts_with("window") || c.starts_with("create"))
            creates.push_back(c);
        if (c.starts_with("raise"))
            raises.push_back(c);
    }
    EXPECT_EQ(creates, (std::vector<std::string>{"window 9", "create 18", "create 19", "create 17", "create 14",
                                                 "create 13", "create 12", "create 11", "create 10"}));
    EXPECT_EQ(raises, (std::vector<std::string>{"raise 18", "raise 19", "raise 17", "raise 14", "raise 13",
                                                "raise 12", "raise 11", "raise 10"}));
    // This gives the index of the first matching call, or the list's size when the call is absent.
    const auto at = [this](const std::string& call) {
        return std::find(view.calls.begin(), view.calls.end(), call) - view.calls.begin();
    };
    EXPECT_LT(at("raise 10"), at("show 10")) << "stacked before anything shows";
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "show 11"), 0) << "hidden at start";
    // The created handler runs while the window is hidden; the window shows last and takes the focus.
    EXPECT_EQ(events, (std::vector<std::string>{"created, window visible 0"}));
    // The sequence ends "show window" then "focus 1", both coming from RecordingView::showWindow.
    EXPECT_EQ(view.calls[view.calls.size() - 2], "show window");
    EXPECT_EQ(view.calls.back(), "focus 1");
    EXPECT_EQ(ui::readInt(kWindow, ui::Visible), 1);
}

// Each case writes one integer property and expects the value read back, which may differ after
// clamping.
struct PropertyCase {
    const char* what;
    ui::ComponentRef ref;
    int property;
    int32_t written;
    int32_t readBack;
};

TEST_F(Core, WritesAreClampedAndReadBack)
{
    load();
    const PropertyCase cases[] = {
        {"left beyond the limit", kLabel, ui::Left, 40000, 32627},
        {"left below the limit", kLabel, ui::Left, -40000, -32627},
        {"negative width", kLabel, ui::Width, -5, 0},
        {"huge width", kLabel, ui::Width, 99999, 32627},
        {"gradient-border width below 5", kLabel, ui::label::GradientBorderWidth, 3, 5},
        {"gradient-border width kept", kLabel, ui::label::GradientBorderWidth, 48, 48},
        {"gradient mode above 8", kLabel, ui::label::GradientMode, 9, 8},
        {"gradient mode below 0", kLabel, ui::label::GradientMode, -1, 0},
        {"slider position above the maximum reads back", kSlider, ui::slider::Position, 150, 150},
        {"slider position above 32767", kSlider, ui::slider::Position, 65535, 32767},
        {"slider position below 0", kSlider, ui::slider::Position, -3, 0},
        {"timer period below 0", kTimer, ui::timer::Period, -5, 0},
        {"selection in an empty list", kList, ui::listBox::Selected, 0, -1},
        {"selection in an empty combo box", kCombo, ui::comboBox::Selected, 0, -1},
    };
    for (const PropertyCase& c : cases) {
        // Each write is read back straight away, before the next case, so a later case cannot hide
        // an earlier clamp.
        ui::writeInt(c.ref, c.property, c.written);
        EXPECT_EQ(ui::readInt(c.ref, c.property), c.readBack) << c.what;
    }
}

TEST_F(Core, PlaceAndSizeMoveTheViewKeepingTheRest)
{
    load();
    view.calls.clear();
    // Each place call carries the whole rectangle as stored. The first moves left to the clamped
    // 32627, and the second keeps that left while the width drops to 0.
    ui::writeInt(kButton, ui::Left, 40000);
    ui::writeInt(kButton, ui::Width, -5);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"place 10 32627,10 60x30", "place 10 32627,10 0x30"}));
}

TEST_F(Core, SliderThumbStaysInItsRangeWhileThePositionReadsBackWhatWasWritten)
{
    load();
    view.calls.clear();
    ui::writeInt(kSlider, ui::slider::Position, 150);
    ui::writeInt(kSlider, ui::slider::Position, 46);
    // The thumb is clamped to the maximum of 100 although Position reads back 150.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"thumb 100", "thumb 46"}));
    EXPECT_EQ(ui::readInt(kSlider, ui::slider::Maximum), 100);
    // A move by the user is stored the same way a write is.
    ui::input::sliderMoved(kSlider, 51);
    EXPECT_EQ(ui::readInt(kSlider, ui::slider::Position), 51) << "the user's moves are stored";
}

TEST_F(Core, SelectionWritesClampAndFireNoEventTheUsersSelectionDoes)
{
    load();
    for (const char* item : {"a", "b", "c"}) {
        ui::appendItem(kList, item);
        ui::appendItem(kCombo, item);
    }
    EXPECT_EQ(ui::readInt(kCombo, ui::comboBox::Selected), -1) << "adding items selects nothing";
    // List and combo box share one table of writes and read-backs, so both kinds of control must
    // clamp alike.
    for (auto [ref, property] : {std::pair{kList, int{ui::listBox::Selected}}, std::pair{kCombo, int{ui::comboBox::Selected}}}) {
        for (const ui_testing::SelectionWrite& w : ui_testing::kSelectionWrites) {
            ui::writeInt(ref, property, w.written);
            EXPECT_EQ(ui::readInt(ref, property), w.readBack) << "written " << w.written;
        }
    }
    // Only the created event is left, so no write fired a selected handler.
    EXPECT_TRUE(events.size() == 1) << "only the created event";

    events.clear();
    // Input reported as the user's fires the handler and updates Selected.
    ui::input::itemSelected(kList, 0);
    ui::input::itemSelected(kCombo, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"list selected", "combo selected"}));
    EXPECT_EQ(ui::readInt(kList, ui::listBox::Selected), 0);
    EXPECT_EQ(ui::readInt(kCombo, ui::comboBox::Selected), 2);
    EXPECT_EQ(ui::itemText(kCombo, 2), "c");
}

TEST_F(Core, TheSamePeriodWrittenTwiceStartsTheTimerOnce)
{
    load();
    // The core's control is reached through the toolkit to count how often it started the timer.
    auto& timer = static_cast<ui::TimerControl&>(ui::Toolkit::instance().find(kTimer));
    view.calls.clear();
    ui::writeInt(kTimer, ui::timer::Period, 998);
    ui::writeInt(kTimer, ui::timer::Period, 998);
    EXPECT_EQ(timer.starts(), 1);
    ui::writeInt(kTimer, ui::timer::Period, 0);
    ui::writeInt(kTimer, ui::timer::Period, 20);
    EXPECT_EQ(timer.starts(), 2);
    // The repeated 998 never reaches the view. Writing 0 does reach it but is not counted as a
    // start, so 0 then 20 gives the second start.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"timer 998", "timer 0", "timer 20"}));
    events.clear();
    ui::input::timerTick(kTimer);
    EXPECT_EQ(events, (std::vector<std::string>{"tick"}));
}

TEST_F(Core, KeyDownsReachTheWindowOnlyWhileItHoldsTheFocusOncePerPress)
{
    load();
    events.clear();
    ui::input::windowKeyDown(kWin, 0x5A, 2);
    // A second key-down without a key-up in between is treated as the key held, not as a new
    // press.
    ui::input::windowKeyDown(kWin, 0x5A, 2);
    ui::input::windowKeyUp(kWin, 0x5A, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"down 90 2", "up 90"})) << "a key goes down once until it comes up";

    events.clear();
    // Tab from the window moves the focus to the slider. The view then reports that the window
    // lost it, so the next keys belong to the control.
    EXPECT_TRUE(ui::input::keyTaken(kWindow, 0x09, 0)) << "Tab is taken before any key event";
    ui::input::windowKeyDown(kWin, 0x5A, 0);
    ui::input::windowKeyUp(kWin, 0x5A, 0);
    EXPECT_TRUE(events.empty()) << "a key pressed while a control holds the focus is the control's";

    // The focus comes back through the view's setFocus, which reports that the window regained it.
    ui::setFocus(kWindow);
    ui::input::windowKeyDown(kWin, 0x5A, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"down 90 0"}));
}

// Held keys outlive focus moves among the window's controls; only another window taking the focus
// releases them.
TEST_F(Core, AKeyHeldOnTheWindowIsReleasedByItsOwnKeyUpOrByAnotherWindowTakingTheFocus)
{
    load();
    events.clear();
    ui::input::windowKeyDown(kWin, 0x48, 0);
    // The key was pressed on the window, so its key-up still goes to the window.
    ui::setFocus(kList);
    ui::input::windowKeyUp(kWin, 0x48, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"down 72 0", "up 72"}))
        << "its key-up reaches the window although the list holds the focus";

    events.clear();
    ui::setFocus(kWindow);
    ui::input::windowKeyDown(kWin, 0x48, 0);
    // A deactivation stands for another window taking the focus. It drops the held key, so the
    // key-up that follows reaches no handler and the next press counts anew.
    ui::input::windowDeactivated(kWin);
    ui::input::windowKeyUp(kWin, 0x48, 0);
    ui::setFocus(kWindow);
    ui::input::windowKeyDown(kWin, 0x48, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"down 72 0", "deactivated", "down 72 0"}))
        << "after another window had the focus, the key is no longer down for the window";
}

TEST_F(Core, TabWalksTheControlsThatTakeTheFocusInTheOrderTheyWereMade)
{
    load();
    // With the combo box disabled, Tab skips it.
    ui::writeInt(kCombo, ui::Disabled, 1);
    view.calls.clear();
    // Made last to first: slider, (combo disabled), list, button; labels and boxes never take it.
    const std::pair<ui::ComponentRef, int> presses[] = {
        {kWindow, 0}, {kSlider, 0}, {kList, 0}, {kButton, 0}, {kWindow, 2}, {kButton, 2}};
    for (auto [from, modifiers] : presses)
        EXPECT_TRUE(ui::input::keyTaken(from, 0x09, modifiers));
    std::vector<std::string> focus;
    for (const std::string& c : view.calls)
        if (c.starts_with("focus"))
            focus.push_back(c);
    // Forward from the window the walk goes slider, list, button, then wraps to the slider. With
    // modifiers 2 it runs backwards: from the window it lands on the button, and from the button
    // on the list.
    EXPECT_EQ(focus, (std::vector<std::string>{"focus 14", "focus 12", "focus 10", "focus 14", "focus 10", "focus 12"}));
    EXPECT_FALSE(ui::input::keyTaken(kButton, 0x09, 1)) << "Ctrl+Tab is the control's own";
    EXPECT_FALSE(ui::input::keyTaken(kWindow, 0x41, 0));
}

TEST_F(Core, EscapeWithoutModifiersClosesTheWindowFromAnyControl)
{
    load();
    // Escape with a modifier is not taken, so nothing closes.
    EXPECT_FALSE(ui::input::keyTaken(kList, 0x1B, 2));
    EXPECT_TRUE(ui::input::keyTaken(kList, 0x1B, 0));
    EXPECT_EQ(view.calls.back(), "close window");
    EXPECT_EQ(ui::readInt(kWindow, ui::Visible), 0);
}

TEST_F(Core, ACopyIsMadeHiddenDirectlyBeneathItsTemplateWithItsSettingsAndNoHandlers)
{
    load();
    // The template is made visible and moved first. This shows that even a visible template yields
    // a hidden copy, and that Left is copied.
    ui::writeInt(kLabel, ui::Visible, 1);
    ui::writeInt(kLabel, ui::Left, 33);
    view.calls.clear();
    ui::ComponentRef copy;
    ui::copyControl(kLabel, copy);
    ASSERT_FALSE(copy.isNull());
    EXPECT_NE(copy, kLabel);
    // The copy is only made and stacked; nothing is raised or shown.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"create " + id(copy), "stack " + id(copy) + " under 11"}));
    EXPECT_EQ(ui::readInt(copy, ui::Visible), 0);
    EXPECT_EQ(ui::readInt(copy, ui::Left), 33);
    EXPECT_EQ(ui::readText(copy, ui::Tag), "T");
    EXPECT_EQ(ui::readText(copy, ui::label::Caption), "x");
    EXPECT_EQ(ui::readInt(copy, ui::label::GradientBorderWidth), 8);
    events.clear();
    // Handlers are not copied, so a release on the copy reaches nothing.
    ui::input::leftReleased(copy, 1, 1, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(Core, ReleasePositionsArriveAsUnsigned16BitValues)
{
    load();
    events.clear();
    ui::input::leftReleased(kLabel, -3, 5, 2);
    // -3 is delivered as 65536-3, which is 65533.
    EXPECT_EQ(events, (std::vector<std::string>{"released 65533 5 2"}));
}

TEST_F(Core, LabelFaceIsFlatOrGradientRowsInsideTheBorderWithItsCaptionLines)
{
    load();
    ui::LabelFace flat = ui::input::labelFace(kLabel);
    EXPECT_TRUE(flat.border);
    // The thin border takes one pixel on each side, so 60x48 becomes inner 1,1 at 58x46, with one
    // colour per inner row.
    EXPECT_EQ(flat.inner, (ui::Rect{1, 1, 58, 46}));
    ASSERT_EQ(flat.rows.size(), 46u);
    for (ui::Colour c : flat.rows)
        EXPECT_EQ(c, (ui::Colour{96, 96, 96}));

    // Held: 96 at the top blending into black at the bottom, the unset middle colour left out.
    view.calls.clear();
    ui::writeInt(kLabel, ui::label::GradientMode, 1);
    // Changing the gradient mode repaints the label and does nothing more.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"repaint 11"}));
    const ui::LabelFace held = ui::input::labelFace(kLabel);
    ASSERT_EQ(held.rows.size(), 46u);
    EXPECT_EQ(held.rows.front(), (ui::Colour{96, 96, 96}));
    EXPECT_EQ(held.rows.back(), (ui::Colour{3, 3, 3}));
    ui::writeInt(kLabel, ui::label::GradientMode, 0);
    EXPECT_EQ(ui::input::labelFace(kLabel).rows.back(), (ui::Colour{96, 96, 96}));

    // The progress fill: no border, no wrap, default background.
    const ui::LabelFace fill = ui::input::labelFace(kFill);
    EXPECT_FALSE(fill.border);
    // Without a border the inner box is the whole 60x30. With no background set, the rows take the
    // button face colour.
    EXPECT_EQ(fill.inner, (ui::Rect{0, 0, 60, 30}));
    EXPECT_EQ(fill.rows.front(), ui::kButtonFace);

    // Word wrap breaks at "\r\n"; without it the caption is one line.
    struct CaptionCase {
        ui::ComponentRef label;
        const char* caption;
        std::vector<std::string> lines;
    };
    const CaptionCase captions[] = {
        {kLabel, "Ｚ\r\n・\r\n1", {"Ｚ", "・", "1"}},
        {kLabel, "a\r\n\r\nb", {"a", "", "b"}},
        {kLabel, "", {}},
        {kFill, "a\r\nb", {"ab"}},
    };
    // The fill has no word wrap, so "a\r\nb" loses its line break and reads "ab". An empty caption
    // gives no lines at all.
    for (const CaptionCase& c : captions) {
        ui::writeText(c.label, ui::label::Caption, c.caption);
        EXPECT_EQ(ui::input::labelFace(c.label).lines, c.lines) << c.caption;
    }
}

TEST_F(Core, CaptionTopFollowsTheAlignmentOnlyWithoutWrap)
{
    // captionTop depends only on the face, so no window is needed.
    ui::LabelFace face;
    face.inner = {0, 0, 80, 16};
    face.vAlign = ui::VAlign::Centre;
    // With 16 rows inside and 12 of text, centring gives (16-12)/2, which is 2, and bottom
    // alignment gives 16-12, which is 4.
    EXPECT_EQ(ui::captionTop(face, 12), 2);
    face.vAlign = ui::VAlign::Bottom;
    EXPECT_EQ(ui::captionTop(face, 12), 4);
    face.wrap = true;
    EXPECT_EQ(ui::captionTop(face, 12), 0) << "wrapped text starts at the top edge";
}

TEST_F(Core, ShapeFaceFillsInsideItsOutline)
{
    load();
    const ui::ShapeFace face = ui::input::shapeFace(kShape);
    EXPECT_EQ(face.background, (ui::Colour{0, 136, 255}));
    EXPECT_EQ(face.outline, (ui::Colour{0, 0, 0}));
    EXPECT_EQ(face.fill, (ui::Colour{0, 0, 128}));
    EXPECT_EQ(face.fillArea, (ui::Rect{2, 2, 156, 12}));
}

TEST_F(Core, DialogHandsTheViewItsFiltersAndKeepsTheConfirmedName)
{
    load();
    // The filter text alternates description and patterns between "|", with the patterns split at
    // ";".
    ui::writeText(kDialog, ui::dialog::Filter, "音乐文件|*.mp3;*.wav;*.mid|全部|*.*");
    view.dialogAnswer = "/music/a.mp3";
    EXPECT_TRUE(ui::openFileDialog(kDialog));
    EXPECT_EQ(view.dialogFilters, (std::vector<std::string>{"音乐文件 [*.mp3][*.wav][*.mid]", "全部 [*.*]"}));
    view.dialogAnswer.reset();
    // A dismissed dialog returns false and leaves the confirmed name from the first request in
    // place.
    EXPECT_FALSE(ui::openFileDialog(kDialog));
    EXPECT_EQ(ui::readText(kDialog, ui::dialog::FileName), "/music/a.mp3");
}

TEST_F(Core, PictureBoxDecodesByContentAndDropsTheOldPictureFirst)
{
    load();
    // A 1×1 GIF.
    const std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
    // These bytes decode to one frame.
    ui::writeBytes(kPicture, ui::picBox::Picture, gif);
    EXPECT_EQ(view.pictureFrames, 1);
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    // The PNG bytes are cut off after the signature and one chunk length, so no frame decodes. The
    // old picture is still gone, since the view is given 0 frames.
    ui::writeBytes(kPicture, ui::picBox::Picture, png);
    EXPECT_EQ(view.pictureFrames, 0);
    EXPECT_EQ(ui::readBytes(kPicture, ui::picBox::Picture), png) << "the bytes are kept as written";
}

TEST_F(Core, PictureBoxAnimatesItsFramesByTheirDelays)
{
    PIANO_NEED_CORPUS();
    load();
    const std::vector<uint8_t> gif =
        testsupport::readBytes(std::filesystem::path(PIANO_CORPUS_DIR) / "gif/pygif-test-suite/animation-speed.gif");
    const picture::Picture decoded = picture::decode(gif);
    ASSERT_EQ(decoded.frames.size(), 4u);
    ASSERT_EQ(decoded.loopCount, 0) << "forever";
    // Delays below 20 ms are stretched to 20, as the Animation test checks.
    const auto delay = [&](size_t frame) { return std::to_string(std::max(decoded.frames[frame].delayMs, 20)); };

    view.calls.clear();
    ui::writeBytes(kPicture, ui::picBox::Picture, gif);
    std::vector<std::string> expected{"timer " + delay(0)};
    // Five ticks over four frames show frames 1, 2, 3, 0 and 1 in turn. After each frame the timer
    // is set to that frame's delay.
    for (size_t step = 1; step <= 5; ++step) {
        ui::input::timerTick(kPicture);
        expected.push_back("frame " + std::to_string(step % 4));
        expected.push_back("timer " + delay(step % 4));
    }
    EXPECT_EQ(view.calls, expected);

    view.calls.clear();
    // An empty picture still replaces the old one, and its clock stops with "timer 0".
    ui::writeBytes(kPicture, ui::picBox::Picture, {});
    EXPECT_EQ(view.calls, (std::vector<std::string>{"timer 0"})) << "a new picture stops the old one's clock";
}

// Frames in turn, round again while passes are left, ending on the last frame.
TEST(Animation, StepsThroughItsPassesAndEndsOnTheLastFrame)
{
    struct Case {
        const char* what;
        std::vector<int> delays;
        int loopCount;
        std::vector<size_t> frames;   // the frame after each advance that succeeds
    };
    // With loopCount 2 the three frames play twice from frame 0, so five advances succeed and then
    // advance returns false. A loopCount of 0 repeats forever.
    const Case cases[] = {
        {"two passes", {10, 0, 30}, 2, {1, 2, 0, 1, 2}},
        {"one pass", {10, 0, 30}, 1, {1, 2}},
        {"a still does not animate", {10}, 0, {}},
    };
    for (const Case& c : cases) {
        ui::Animation animation(c.delays, c.loopCount);
        std::vector<size_t> frames;
        // The cap of 20 ends the loop even if an animation never stops.
        while (animation.advance() && frames.size() < 20)
            frames.push_back(animation.frame());
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_FALSE(animation.running()) << c.what;
        // A finished animation rests on its last frame, and a still one stays on frame 0.
        EXPECT_EQ(animation.frame(), c.frames.empty() ? 0 : c.delays.size() - 1) << c.what;
    }
    ui::Animation forever({10, 0, 30}, 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(forever.advance());
    // Starting from frame 0, 100 advances over three frames land on 100 mod 3, which is 1.
    EXPECT_EQ(forever.frame(), 100u % 3);
    // The first frame's delay of 10 reads back as 20.
    EXPECT_EQ(ui::Animation({10, 0, 30}, 0).delayMs(), 20) << "short delays are stretched";
}

} // namespace
