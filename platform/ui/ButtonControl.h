#pragma once
// A push button with a caption; GUI thread.

#include "platform/ui/Control.h"

namespace ui {

class ButtonControl : public Control {
public:
    using Control::Control;

    std::string readText(int property) const override;
    void writeText(int property, std::string_view text) override;
};

} // namespace ui
