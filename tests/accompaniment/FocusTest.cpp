// Every click and release handler gives the keyboard focus back to the window, so that the next key
// press plays at once; the timer's tick leaves the focus where it is.

#include "accompaniment/MediaPlayer.h"
#include "accompaniment/Progress.h"
#include "accompaniment/Transport.h"
#include "accompaniment/VolumeSlider.h"
#include "form/FormIds.h"
#include "platform/media/testing/RecordingMediaService.h"
#include "platform/ui/Ui.h"
#include "platform/ui/qt/QtView.h"
#include "score/ScoreLoading.h"
#include "tests/support/MainWindowFixture.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Hands back the Qt widget behind a ui reference, so the tests can ask Qt itself which widget
// holds the keyboard focus.
QWidget* widgetOf(ui::ComponentRef ref) { return ui::qt::widgetOf(ref); }

class HandlerFocus : public testing_support::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The recording service goes in before loadWindow, so the start-up commands reach a
        // recorder and not a sound device.
        accompaniment::媒体播放1.attach(std::make_unique<media::RecordingMediaService>());
        loadWindow();
        // A window that is not yet active cannot hold the focus, and every hasFocus check below
        // would fail for that reason alone.
        ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(form::主窗口)));
        ui::setDialogDriver([](const ui::DialogRequest&) { return std::nullopt; });   // every dialog is cancelled
    }

    void TearDown() override
    {
        // The dialog driver is reset before the fixture is torn down, and the player is detached
        // last.
        ui::setDialogDriver({});
        MainWindowFixture::TearDown();
        accompaniment::媒体播放1.attach(nullptr);
    }
};

TEST_F(HandlerFocus, HandlersGiveTheFocusBackToTheWindow)
{
    // Each handler is paired with a label that names it in failure messages. Both load handlers
    // meet a dialog that is cancelled in SetUp, so they open nothing.
    const std::pair<const char*, std::function<void()>> handlers[] = {
        {"load accompaniment (cancelled)", accompaniment::onLoadAccompanimentClicked},
        {"play", accompaniment::onPlayClicked},
        {"pause", accompaniment::onPauseClicked},
        {"stop", accompaniment::onStopClicked},
        {"release on the bar", [] { accompaniment::onProgressFrameReleased(80, 3, 0); }},
        {"release on the fill", [] { accompaniment::onProgressFillReleased(5, 3, 0); }},
        {"release on the slider", [] { accompaniment::onVolumeSliderReleased(80, 3, 0); }},
        {"load score (cancelled)", score::onLoadScoreClicked},
    };
    QWidget* window = widgetOf(form::主窗口);
    for (const auto& [what, handler] : handlers) {
        // The focus is moved to the list box before each handler. A window that kept the focus
        // from the previous handler could then not pass, and the ASSERT stops the loop if the move
        // failed.
        ui::setFocus(form::列表框1);
        ASSERT_FALSE(window->hasFocus()) << what;
        handler();
        EXPECT_TRUE(window->hasFocus()) << what;
    }
}

TEST_F(HandlerFocus, TheTickLeavesTheFocusWhereItIs)
{
    ui::setFocus(form::列表框1);
    // The list box must still have the focus after the tick, unlike after the click handlers.
    accompaniment::onProgressTick();
    EXPECT_TRUE(widgetOf(form::列表框1)->hasFocus());
}

} // namespace
