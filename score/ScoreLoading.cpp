#include "score/ScoreLoading.h"

#include "form/FormIds.h"
#include "platform/text/FileName.h"
#include "platform/text/WholeFile.h"
#include "platform/ui/Ui.h"

namespace score {

std::vector<uint8_t> readWholeFile(const std::string& path)
{
    return text::readWholeFile(path, kMaxFileBytes).value_or(std::vector<uint8_t>{});
}

void onLoadScoreClicked()
{
    ui::writeText(form::通用对话框1, ui::dialog::Filter, "图片文件|*.bmp;*.jpg;*.gif");
    if (ui::openFileDialog(form::通用对话框1)) {
        const std::string path = ui::readText(form::通用对话框1, ui::dialog::FileName);
        // The box drops its picture first and decodes the bytes by their content; no bytes leave it empty.
        ui::writeBytes(form::图片框1, ui::picBox::Picture, readWholeFile(path));
        // The caption names the file even when the box could show nothing.
        ui::writeText(form::按钮1, ui::button::Caption, text::fileNameOf(path));
    }
    ui::setFocus(form::主窗口);
}

} // namespace score
