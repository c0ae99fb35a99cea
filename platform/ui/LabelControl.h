#pragma once
// A label: caption, gradient mode and gradient-border width, and the face it paints; GUI thread.

#include "platform/ui/Control.h"

namespace ui {

struct LabelFace;

class LabelControl : public Control {
public:
    using Control::Control;

    int32_t readInt(int property) const override;
    void writeInt(int property, int32_t value) override;
    std::string readText(int property) const override;
    void writeText(int property, std::string_view text) override;
    std::unique_ptr<ControlDesc> copyDesc() const override;

    // Background, border and caption as they are to be painted now.
    LabelFace face() const;
};

} // namespace ui
