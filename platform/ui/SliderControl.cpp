/*
 * Keeps a slider's stored position apart from its thumb. Reads return the stored position, while
 * the thumb the view shows is held within the slider's minimum..maximum.
 */
#include "platform/ui/SliderControl.h"

#include "platform/ui/Ui.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

SliderControl::SliderControl(ComponentRef ref, const ControlDesc& desc, View& view)
    : Control(ref, desc, view), m_position(desc.slider.position)
{
}

int32_t SliderControl::readInt(int property) const
{
    switch (property) {
    case slider::PageSize: return m_desc.slider.pageSize;
    case slider::Minimum: return m_desc.slider.minimum;
    case slider::Maximum: return m_desc.slider.maximum;
    case slider::Position: return m_position;
    default: return Control::readInt(property);
    }
}

void SliderControl::writeInt(int property, int32_t value)
{
    // Only Position is written here; page size and the limits go to the base.
    if (property != slider::Position) {
        Control::writeInt(property, value);
        return;
    }
    // With a range of 0..100, writing 250 stores 250 but moves the thumb to 100.
    m_position = std::clamp(value, 0, 32767);
    view().setSliderThumb(ref(), std::clamp(value, m_desc.slider.minimum, m_desc.slider.maximum));
}

} // namespace ui
