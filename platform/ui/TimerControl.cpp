/*
 * Holds a timer's period and sets the view's timer only when the period actually changes.
 */
#include "platform/ui/TimerControl.h"

#include "platform/ui/Ui.h"
#include "platform/ui/View.h"

namespace ui {

int32_t TimerControl::readInt(int property) const
{
    if (property == timer::Period)
        return m_period;
    return Control::readInt(property);
}

void TimerControl::writeInt(int property, int32_t value)
{
    if (property != timer::Period) {
        Control::writeInt(property, value);
        return;
    }
    // A negative period counts as 0, so -10 written to a stopped timer changes nothing.
    const int32_t period = value < 0 ? 0 : value;
    if (period == m_period)
        return;   // a running timer keeps its rhythm
    m_period = period;
    view().setTimer(ref(), period);
    // Setting the period to 0 stops the timer and does not count as a start.
    if (period > 0)
        ++m_starts;
}

} // namespace ui
