// The stored main window as start-up loads it.

#include "app/StartUp.h"
#include "form/FormIds.h"
#include "platform/picture/IconDecoder.h"
#include "platform/ui/PictureControl.h"
#include "platform/ui/qt/QtView.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/Ui.h"
#include "resources/Resources.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ReadFile.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using testing_support::MainWindowFixture;

// This finds the Qt widget the view made for a component.
QWidget* widgetOf(ui::ComponentRef ref) { return ui::qt::widgetOf(ref); }

class MainForm : public MainWindowFixture {};

TEST_F(MainForm, WindowHasItsCaptionSizeAndColour)
{
    loadWindow();
    QWidget* window = widgetOf(form::主窗口);
    EXPECT_EQ(window->windowTitle().toStdString(), "电脑钢琴");
    // The frame geometry includes the window's decorations.
    EXPECT_EQ(window->frameGeometry().size(), QSize(696, 696));
    EXPECT_EQ(window->grab().toImage().pixelColor(150, 680), QColor(0, 136, 255));
    EXPECT_EQ(ui::readInt(form::标签4, ui::label::GradientBorderWidth), 1024);
    EXPECT_EQ(ui::readText(form::通用对话框1, ui::dialog::Title), "墨弦生的36键MIDI电子琴");
    EXPECT_EQ(ui::readText(form::按钮2, ui::button::Caption), "载入伴奏");
    const auto title = resources::titleData();
    EXPECT_EQ(ui::readBytes(form::主窗口, ui::window::TitleData), std::vector<uint8_t>(title.begin(), title.end()));
    // The visual style shows up as a style sheet set on the whole application.
    EXPECT_TRUE(qApp->styleSheet().contains("rgb(123, 158, 189)")) << "the visual style is on";
}

TEST_F(MainForm, ControlsAreStackedInFormOrderWithTemplatesHidden)
{
    loadWindow();
    // Bottom to top: the reverse of the form order, counting only controls the window shows or hides.
    const std::vector<ui::ComponentRef> bottomToTop{
        form::标签1, form::标签2, form::组合框1, form::标签3, form::列表框1, form::图片框1, form::按钮1,
        form::按钮2, form::外形框1, form::滑块条1, form::按钮3, form::按钮4, form::按钮5};
    // Qt keeps children in stacking order, with later children above earlier ones, so rising
    // indexes mean bottom to top.
    const QObjectList children = widgetOf(form::主窗口)->children();
    int previous = -1;
    for (ui::ComponentRef ref : bottomToTop) {
        // indexOf gives -1 for a widget that is not a child, which fails the first comparison.
        const int at = static_cast<int>(children.indexOf(widgetOf(ref)));
        EXPECT_GT(at, previous) << "component " << ref.component;
        previous = at;
    }
    for (ui::ComponentRef templ : {form::标签1, form::标签2, form::标签3})
        EXPECT_EQ(ui::readInt(templ, ui::Visible), 0);
    // The gradient label lives inside the shape box.
    EXPECT_EQ(widgetOf(form::标签4)->parentWidget(), widgetOf(form::外形框1));
    EXPECT_EQ(ui::readInt(form::按钮5, ui::Left), 88);
    EXPECT_EQ(ui::readInt(form::图片框1, ui::Width), 504);
}

TEST_F(MainForm, StoredScorePictureShowsStretched)
{
    loadWindow();
    auto& box = static_cast<ui::PictureControl&>(ui::Toolkit::instance().find(form::图片框1));
    EXPECT_EQ(box.frameCount(), 1);
    const QImage shown = widgetOf(form::图片框1)->grab().toImage();
    // The grab has the box's own size, 504x512, so the picture is stretched to fill the box.
    EXPECT_EQ(shown.size(), QSize(504, 512));
    EXPECT_NE(shown.pixelColor(10, 10), QColor(0, 136, 255)) << "the picture covers the background";
}

TEST_F(MainForm, WindowIconIsTheStoredIconDecodedByTheProgramsOwnDecoder)
{
    loadWindow();
    const auto stored = resources::windowIcon();
    const picture::Picture decoded = picture::decodeIcon(stored);
    ASSERT_EQ(decoded.frames.size(), 1u);
    const picture::Frame& frame = decoded.frames.front();
    // The icon is taken at 48x48 and converted to non-premultiplied ARGB32, so its pixels can be
    // compared with the decoder's.
    const QImage shown = widgetOf(form::主窗口)->windowIcon().pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(frame.width, frame.height));
    // A pixmap keeps its colours premultiplied, so a half-transparent pixel may come back a step off.
    for (int y = 0; y < frame.height; y += 7)
        for (int x = 0; x < frame.width; x += 7) {
            const QColor want = QColor::fromRgba(frame.pixels[size_t(y * frame.width + x)]);
            const QColor got = QColor::fromRgba(shown.pixel(x, y));
            EXPECT_EQ(got.alpha(), want.alpha()) << x << "," << y;
            if (want.alpha() > 0) {
                // The summed difference over the three channels may be at most 6.
                EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                              std::abs(got.blue() - want.blue()), 6) << x << "," << y;
            }
        }
}

TEST_F(MainForm, TuneFileIsRewrittenAtEveryStart)
{
    const std::filesystem::path tune = app::tempTunePath();
    EXPECT_NE(app::tempTunePath().find("//苍海一声笑.mid"), std::string::npos);
    // 50000 filler bytes make the file longer than the tune, so a rewrite that did not truncate
    // would leave a tail and fail the comparison.
    std::ofstream(tune, std::ios::binary) << std::string(50000, 'x');
    loadWindow();
    const auto embedded = resources::embeddedTune();
    EXPECT_EQ(testsupport::readBytes(tune), std::vector<uint8_t>(embedded.begin(), embedded.end()));
}

TEST_F(MainForm, StartGoesOnWhenTheTuneCannotBeWritten)
{
    // TMPDIR points into a folder that does not exist, so the tune cannot be written.
    setenv("TMPDIR", (m_tempDir / "missing" / "deeper").c_str(), 1);
    loadWindow();
    EXPECT_TRUE(widgetOf(form::主窗口)->isVisible());
}

} // namespace
