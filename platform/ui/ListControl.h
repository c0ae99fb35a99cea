#pragma once
// A list box or a drop-down combo box: items, and a selection that writes change without events;
// GUI thread.

#include "platform/ui/Control.h"

namespace ui {

class ListControl : public Control {
public:
    using Control::Control;

    int32_t readInt(int property) const override;
    void writeInt(int property, int32_t value) override;

    void append(std::string_view text);
    int count() const { return static_cast<int>(m_items.size()); }
    std::string item(int index) const;
    // The user's selection, as the view reports it.
    void userSelected(int index);

private:
    int selectedProperty() const;

    std::vector<std::string> m_items;
    int m_selected = -1;
};

} // namespace ui
