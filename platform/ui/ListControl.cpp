/*
 * Holds the items and selected index of a list box or combo box. Appends and written selections
 * are passed on to the view, while a selection the user makes only updates the stored index.
 */
#include "platform/ui/ListControl.h"

#include "platform/ui/Ui.h"
#include "platform/ui/View.h"

namespace ui {

int ListControl::selectedProperty() const
{
    // The kind decides which property number is the selection.
    return kind() == Kind::ComboBox ? int{comboBox::Selected} : int{listBox::Selected};
}

int32_t ListControl::readInt(int property) const
{
    if (property == selectedProperty())
        return m_selected;
    return Control::readInt(property);
}

void ListControl::writeInt(int property, int32_t value)
{
    if (property != selectedProperty()) {
        Control::writeInt(property, value);
        return;
    }
    const int last = count() - 1;
    // The selection is held to -1..count-1: with 3 items, 7 gives 2 and -5 gives -1, and with no
    // items every value gives -1.
    m_selected = value > last ? last : (value < -1 ? -1 : value);
    view().selectItem(ref(), m_selected);
}

void ListControl::append(std::string_view text)
{
    m_items.emplace_back(text);
    view().appendItem(ref(), text);
}

std::string ListControl::item(int index) const
{
    // An out-of-range index reads as empty text.
    if (index < 0 || index >= count())
        return {};
    return m_items[static_cast<size_t>(index)];
}

void ListControl::userSelected(int index)
{
    // An index outside the items clears the selection to -1.
    m_selected = index >= 0 && index < count() ? index : -1;
}

} // namespace ui
