/*
 * Keeps the caption in the description and shows it in the view.
 */
#include "platform/ui/ButtonControl.h"

#include "platform/ui/Ui.h"
#include "platform/ui/View.h"

namespace ui {

std::string ButtonControl::readText(int property) const
{
    if (property == button::Caption)
        return m_desc.caption;
    return Control::readText(property);
}

void ButtonControl::writeText(int property, std::string_view text)
{
    if (property != button::Caption) {
        Control::writeText(property, text);
        return;
    }
    // Stored first, then shown, so readText returns what the view shows.
    m_desc.caption = std::string(text);
    view().setText(ref(), m_desc.caption);
}

} // namespace ui
