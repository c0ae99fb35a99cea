#include "score/ScoreLoading.h"

#include "form/FormIds.h"
#include "platform/text/FileName.h"
#include "platform/ui/Ui.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace score {

std::vector<uint8_t> readWholeFile(const std::string& path)
{
    if (path.empty())
        return {};
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > kMaxFileBytes)
        return {};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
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
