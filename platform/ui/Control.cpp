/*
 * Base of the controls: keeps the description, the place, and the visible and disabled flags,
 * answers the shared integer properties and Tag, and passes changes on to the View only for kinds
 * that have one. Subclasses such as ButtonControl answer their own properties and hand the rest to
 * these methods; anything still unknown goes to badProperty, which reports it through
 * runtimeError.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Ui.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <string>

namespace ui {

// Positions stay within -32627 to 32627 and extents within 0 to 32627, so writeInt(Width, -5)
// gives 0.
int32_t clampCoordinate(int32_t value) { return std::clamp(value, -32627, 32627); }
int32_t clampExtent(int32_t value) { return std::clamp(value, 0, 32627); }

Control::Control(ComponentRef ref, const ControlDesc& desc, View& view)
    : m_desc(desc), m_ref(ref), m_view(view), m_place{desc.left, desc.top, desc.width, desc.height}
{
    // The control's id always comes from its reference, whatever the description held.
    m_desc.id = ref.component;
}

Control::~Control() = default;

// Only these kinds have something in the view; the others keep their state here alone.
bool Control::hasView() const
{
    switch (kind()) {
    case Kind::Label: case Kind::Button: case Kind::ListBox: case Kind::ComboBox: case Kind::SliderBar:
    case Kind::ShapeBox: case Kind::PicBox:
        return true;
    default:
        return false;
    }
}

bool Control::takesTabFocus() const
{
    const Kind k = kind();
    return k == Kind::Button || k == Kind::ListBox || k == Kind::ComboBox || k == Kind::SliderBar;
}

void Control::setPlace(Rect place)
{
    m_place = place;
    if (hasView())
        m_view.place(m_ref, place);
}

void Control::setVisible(bool visible)
{
    m_visible = visible;
    if (hasView())
        m_view.setVisible(m_ref, visible);
}

int32_t Control::readInt(int property) const
{
    switch (property) {
    case Left: return m_place.left;
    case Top: return m_place.top;
    case Width: return m_place.width;
    case Height: return m_place.height;
    // Read as 1 or 0.
    case Visible: return m_visible;
    case Disabled: return m_disabled;
    default: badProperty(property, "read");
    }
}

void Control::writeInt(int property, int32_t value)
{
    // Starts from the current place so that only one field changes; Visible and Disabled return
    // before the place is set again.
    Rect r = m_place;
    switch (property) {
    case Left: r.left = clampCoordinate(value); break;
    case Top: r.top = clampCoordinate(value); break;
    case Width: r.width = clampExtent(value); break;
    case Height: r.height = clampExtent(value); break;
    case Visible: setVisible(value != 0); return;
    case Disabled:
        m_disabled = value != 0;
        if (hasView())
            m_view.setEnabled(m_ref, !m_disabled);
        return;
    default: badProperty(property, "write");
    }
    setPlace(r);
}

std::string Control::readText(int property) const
{
    if (property == Tag)
        return m_desc.tag;
    badProperty(property, "read");
}

void Control::writeText(int property, std::string_view text)
{
    if (property != Tag)
        badProperty(property, "write");
    m_desc.tag = std::string(text);
}

std::vector<uint8_t> Control::readBytes(int property) const { badProperty(property, "read"); }

void Control::writeBytes(int property, const std::vector<uint8_t>&) { badProperty(property, "write"); }

// The base gives no description copy; callers get null.
std::unique_ptr<ControlDesc> Control::copyDesc() const { return nullptr; }

void Control::badProperty(int property, std::string_view access) const
{
    // The message names access, property and component, e.g. "cannot read property 7 of component
    // 3".
    runtimeError("cannot " + std::string(access) + " property " + std::to_string(property) +
                 " of component " + std::to_string(m_ref.component));
}

} // namespace ui
