#pragma once
// A control of a window behind its numbered properties: the state and rules that every kind shares;
// base of every kind; GUI thread.

#include "platform/ui/FormTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class View;

class Control {
public:
    Control(ComponentRef ref, const ControlDesc& desc, View& view);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return m_desc.kind; }
    ComponentRef ref() const { return m_ref; }
    // The settings the control was made with (a copy's are its template's at the time of copying).
    const ControlDesc& desc() const { return m_desc; }
    Rect place() const { return m_place; }
    bool visible() const { return m_visible; }
    bool enabled() const { return !m_disabled; }
    // Kinds the window system shows; the others have no visible presence.
    bool hasView() const;
    // Buttons, lists and sliders take the keyboard focus by Tab.
    bool takesTabFocus() const;

    virtual int32_t readInt(int property) const;
    virtual void writeInt(int property, int32_t value);
    virtual std::string readText(int property) const;
    virtual void writeText(int property, std::string_view text);
    virtual std::vector<uint8_t> readBytes(int property) const;
    virtual void writeBytes(int property, const std::vector<uint8_t>& bytes);

    // The settings a run-time copy starts from; null for kinds that cannot be copied.
    virtual std::unique_ptr<ControlDesc> copyDesc() const;

    void setVisible(bool visible);

protected:
    [[noreturn]] void badProperty(int property, std::string_view access) const;
    View& view() const { return m_view; }
    ControlDesc m_desc;

private:
    void setPlace(Rect place);

    ComponentRef m_ref;
    View& m_view;
    Rect m_place;
    bool m_visible = false;
    bool m_disabled = false;
};

// Limits of a control's place and size.
int32_t clampCoordinate(int32_t value);
int32_t clampExtent(int32_t value);

} // namespace ui
