#pragma once
// A horizontal trackbar whose stored position may lie beyond its thumb's range; GUI thread.

#include "platform/ui/Control.h"

namespace ui {

class SliderControl : public Control {
public:
    SliderControl(ComponentRef ref, const ControlDesc& desc, View& view);

    int32_t readInt(int property) const override;
    void writeInt(int property, int32_t value) override;
    // The user moved the thumb.
    void thumbMoved(int position) { m_position = position; }

private:
    int32_t m_position = 0;   // reads back what was written, within 0..32767
};

} // namespace ui
