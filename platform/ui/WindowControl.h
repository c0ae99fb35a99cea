#pragma once
// The window addressed as a component: its caption and stored title data; GUI thread.

#include "platform/ui/Control.h"

namespace ui {

class WindowControl : public Control {
public:
    WindowControl(ComponentRef ref, const WindowDesc& desc, View& view);

    void writeText(int property, std::string_view text) override;
    std::string readText(int property) const override;
    std::vector<uint8_t> readBytes(int property) const override;

private:
    std::vector<uint8_t> m_titleData;
};

} // namespace ui
