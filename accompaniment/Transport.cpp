/*
 * Handles the accompaniment's load, play, pause and stop buttons through 媒体播放1. Label 标签4's
 * gradient border width holds milliseconds per pixel, and its width holds the filled part of frame
 * 外形框1. Timer 时钟1's period turns progress ticks on (998) or off (0).
 */
#include "accompaniment/Transport.h"

#include "accompaniment/MediaPlayer.h"
#include "accompaniment/Numbers.h"
#include "form/FormIds.h"
#include "platform/text/FileName.h"
#include "platform/ui/Ui.h"

#include <string>

namespace accompaniment {

void onLoadAccompanimentClicked()
{
    ui::writeText(form::通用对话框1, ui::dialog::Filter, "音乐文件|*.mp3;*.wav;*.mid");
    if (ui::openFileDialog(form::通用对话框1)) {
        const std::string path = ui::readText(form::通用对话框1, ui::dialog::FileName);
        // On success the button shows the file's name and playback starts at once. On failure the
        // default caption returns.
        if (媒体播放1.openMedia(path)) {
            ui::writeText(form::按钮2, ui::button::Caption, text::fileNameOf(path));
            onPlayClicked();
        } else {
            ui::writeText(form::按钮2, ui::button::Caption, "伴奏音乐文件");
        }
        // Stays until the next tick of the progress timer puts the stored title back.
        ui::writeText(form::主窗口, ui::window::Caption,
                      ui::readText(form::通用对话框1, ui::dialog::Title) + "正在打开" + path);
    }
    ui::setFocus(form::主窗口);
}

void onPlayClicked()
{
    const double length = 媒体播放1.mediaLength();
    const double frameWidth = ui::readInt(form::外形框1, ui::Width);
    // Milliseconds per pixel of the bar; the label stores anything below 5 as 5.
    ui::writeInt(form::标签4, ui::label::GradientBorderWidth, truncateToInt32(length / frameWidth));
    ui::writeInt(form::标签4, ui::Width, 0);
    const double scale = ui::readInt(form::标签4, ui::label::GradientBorderWidth);
    const double fill = ui::readInt(form::标签4, ui::Width);
    // The scale is read back after the label applies its limits. The fill was just set to 0, so
    // play starts from the beginning.
    媒体播放1.playFrom(truncateToInt32(scale * fill));
    ui::writeInt(form::时钟1, ui::timer::Period, 998);
    ui::setFocus(form::主窗口);
}

void onPauseClicked()
{
    媒体播放1.togglePause();
    // Only onPlayClicked sets the timer running again, so progress stays frozen after resuming
    // with this button.
    ui::writeInt(form::时钟1, ui::timer::Period, 0);
    ui::setFocus(form::主窗口);
}

void onStopClicked()
{
    媒体播放1.stopMedia();
    ui::writeInt(form::时钟1, ui::timer::Period, 0);
    ui::setFocus(form::主窗口);
}

} // namespace accompaniment
