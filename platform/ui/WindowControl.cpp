/*
 * Presents a window as a Control: asControl gives the base a window-kind description with the
 * window's component id, size and caption. The caption is read and written here and shown through
 * the view; the title data is a copy of the description's, read-only. Every other property goes to
 * the base Control.
 */
#include "platform/ui/WindowControl.h"

#include "platform/ui/Ui.h"
#include "platform/ui/View.h"

namespace ui {
namespace {

ControlDesc asControl(const WindowDesc& desc)
{
    ControlDesc c;
    c.kind = Kind::Window;
    c.id = desc.componentId;
    c.width = desc.width;
    c.height = desc.height;
    c.caption = desc.caption;
    return c;
}

} // namespace

WindowControl::WindowControl(ComponentRef ref, const WindowDesc& desc, View& view)
    : Control(ref, asControl(desc), view), m_titleData(desc.titleData)
{
}

void WindowControl::writeText(int property, std::string_view text)
{
    if (property != window::Caption) {
        Control::writeText(property, text);
        return;
    }
    // Stored before the view is told, so readText returns the new caption at once.
    m_desc.caption = std::string(text);
    view().setText(ref(), m_desc.caption);
}

std::string WindowControl::readText(int property) const
{
    if (property == window::Caption)
        return m_desc.caption;
    return Control::readText(property);
}

std::vector<uint8_t> WindowControl::readBytes(int property) const
{
    if (property == window::TitleData)
        return m_titleData;
    return Control::readBytes(property);
}

} // namespace ui
