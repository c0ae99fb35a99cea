/*
 * Keeps an open-file dialog's title, filter text and last chosen file name, reads and writes them
 * as properties, and opens the dialog through a driver or the view. The filter is stored as
 * written until open(). A driver gets the raw filter text, while the view gets it parsed into
 * pairs of a description and its patterns. A confirmed choice replaces the kept file name, so the
 * next open starts from it.
 */
#include "platform/ui/DialogControl.h"

#include "platform/ui/View.h"

namespace ui {

DialogControl::DialogControl(ComponentRef ref, const ControlDesc& desc, View& view)
    : Control(ref, desc, view), m_title(desc.title), m_fileName(desc.caption)
{
}

std::string DialogControl::readText(int property) const
{
    switch (property) {
    case dialog::Title: return m_title;
    case dialog::FileName: return m_fileName;
    default: return Control::readText(property);
    }
}

void DialogControl::writeText(int property, std::string_view text)
{
    // Filter has no case in readText, so reading it goes to Control::readText.
    if (property == dialog::Filter)
        m_filter = std::string(text);
    else
        Control::writeText(property, text);
}

namespace {

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Every separator ends a part, so empties are kept: "a||b" gives "a", "", "b", and empty text
    // gives one empty part.
    for (size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

std::vector<FileFilter> parseFilter(std::string_view filter)
{
    const std::vector<std::string_view> parts = split(filter, '|');
    std::vector<FileFilter> filters;
    // Parts are taken two at a time, so "Text|*.txt|All" gives one filter and "All" is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilter f{std::string(parts[i]), {}};
        // Empty patterns from ";;" or a trailing ";" are skipped, so "*.a;;*.b;" yields two
        // patterns.
        for (std::string_view pattern : split(parts[i + 1], ';'))
            if (!pattern.empty())
                f.patterns.emplace_back(pattern);
        filters.push_back(std::move(f));
    }
    return filters;
}

bool DialogControl::open(const DialogDriver& driver)
{
    const std::optional<std::string> chosen =
        driver ? driver({m_title, m_filter, m_fileName})
               : view().openFileDialog(ref().window, {m_title, parseFilter(m_filter), m_fileName});
    // No value means the dialog was cancelled, and the kept file name stays as it was.
    if (!chosen)
        return false;
    m_fileName = *chosen;
    return true;
}

} // namespace ui
