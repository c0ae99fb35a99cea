#include "platform/ui/Toolkit.h"

#include "platform/picture/Picture.h"
#include "platform/ui/ButtonControl.h"
#include "platform/ui/DialogControl.h"
#include "platform/ui/LabelControl.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/PictureControl.h"
#include "platform/ui/SliderControl.h"
#include "platform/ui/TimerControl.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowControl.h"

#include <algorithm>
#include <string>

namespace ui {
namespace {

constexpr int kTabKey = 0x09;
constexpr int kEscapeKey = 0x1B;
constexpr int kShift = 2;

// Stands in until a platform installs its view, and for tests of the core alone: shows nothing.
class NoView final : public View {
public:
    void createWindow(const WindowDesc&, const picture::Frame*) override {}
    void showWindow(int32_t) override {}
    void closeWindow(int32_t) override {}
    void destroyWindow(int32_t) override {}
    void createControl(ComponentRef, const ControlDesc&) override {}
    void place(ComponentRef, Rect) override {}
    void setVisible(ComponentRef, bool) override {}
    void setEnabled(ComponentRef, bool) override {}
    void raise(ComponentRef) override {}
    void stackUnder(ComponentRef, ComponentRef) override {}
    void setText(ComponentRef, std::string_view) override {}
    void repaint(ComponentRef) override {}
    void appendItem(ComponentRef, std::string_view) override {}
    void selectItem(ComponentRef, int) override {}
    void setSliderThumb(ComponentRef, int) override {}
    void showPicture(ComponentRef, picture::Picture&&) override {}
    void showFrame(ComponentRef, size_t) override {}
    void setTimer(ComponentRef, int) override {}
    void setFocus(ComponentRef) override {}
    std::optional<std::string> openFileDialog(int32_t, const FileDialogRequest&) override { return std::nullopt; }
    void processPendingEvents() override {}
    void run() override {}
    void enableVisualStyle(int) override {}
};

View& noView()
{
    static NoView none;
    return none;
}

} // namespace

Toolkit::Toolkit() : m_view(&noView()) {}

Toolkit& Toolkit::instance()
{
    static Toolkit toolkit;
    return toolkit;
}

void Toolkit::setView(View* view) { m_view = view ? view : &noView(); }

Control* Toolkit::tryFind(ComponentRef ref)
{
    const auto w = m_windows.find(ref.window);
    if (w == m_windows.end())
        return nullptr;
    const auto c = w->second.controls.find(ref.component);
    return c == w->second.controls.end() ? nullptr : c->second.get();
}

Control& Toolkit::find(ComponentRef ref)
{
    if (Control* control = tryFind(ref))
        return *control;
    runtimeError("no component " + std::to_string(ref.component) + " on window " + std::to_string(ref.window));
}

void Toolkit::createControl(LoadedWindow& loaded, const ControlDesc& desc)
{
    const ComponentRef ref{loaded.desc.windowId, desc.id};
    if (desc.parentId != 0) {
        const Control* container = tryFind({loaded.desc.windowId, desc.parentId});
        if (!container || !container->hasView())
            runtimeError("载入启动窗口失败");
    }
    std::unique_ptr<Control> control;
    switch (desc.kind) {
    case Kind::Label: control = std::make_unique<LabelControl>(ref, desc, *m_view); break;
    case Kind::Button: control = std::make_unique<ButtonControl>(ref, desc, *m_view); break;
    case Kind::ListBox:
    case Kind::ComboBox: control = std::make_unique<ListControl>(ref, desc, *m_view); break;
    case Kind::SliderBar: control = std::make_unique<SliderControl>(ref, desc, *m_view); break;
    case Kind::PicBox: control = std::make_unique<PictureControl>(ref, desc, *m_view); break;
    case Kind::Timer: control = std::make_unique<TimerControl>(ref, desc, *m_view); break;
    case Kind::CommonDlg: control = std::make_unique<DialogControl>(ref, desc, *m_view); break;
    case Kind::Window: runtimeError("载入启动窗口失败");
    case Kind::ShapeBox:
    case Kind::WaveRecord:
    case Kind::MediaPlay:
    case Kind::SysVolume:
    case Kind::MidiPlay: control = std::make_unique<Control>(ref, desc, *m_view); break;
    }
    if (loaded.controls.count(desc.id))
        runtimeError("载入启动窗口失败");
    Control& made = *loaded.controls.emplace(desc.id, std::move(control)).first->second;
    loaded.creationOrder.push_back(desc.id);
    if (made.hasView())
        m_view->createControl(ref, made.desc());
    if (desc.kind == Kind::PicBox && !desc.picture.empty())
        made.writeBytes(picBox::Picture, desc.picture);
}

// The form is loaded in this order:
// 1. the window, hidden, then its controls in reverse form order (a container before what lies in it),
//    each hidden;
// 2. the controls stacked in form order, the first on top;
// 3. the controls shown that are visible at start;
// 4. the created event, while the window is still hidden, so that what it builds is in place at once;
// 5. the window shown with the focus.
void Toolkit::load(const WindowDesc& desc)
{
    if (m_windows.count(desc.windowId) || desc.windowId == 0)
        runtimeError("载入启动窗口失败");
    LoadedWindow& loaded = m_windows[desc.windowId];
    loaded.desc = desc;

    const picture::Picture icon = picture::decode(desc.icon);
    m_view->createWindow(desc, icon.empty() ? nullptr : &icon.frames.front());
    const ComponentRef windowRef{desc.windowId, desc.componentId};
    loaded.controls.emplace(desc.componentId, std::make_unique<WindowControl>(windowRef, desc, *m_view));

    int32_t highest = desc.componentId;
    for (auto it = desc.controls.rbegin(); it != desc.controls.rend(); ++it) {
        createControl(loaded, *it);
        highest = std::max(highest, it->id);
    }
    loaded.nextId = highest + 1;
    for (auto it = desc.controls.rbegin(); it != desc.controls.rend(); ++it)
        if (loaded.controls.at(it->id)->hasView())
            m_view->raise({desc.windowId, it->id});
    for (const ControlDesc& c : desc.controls)
        if (c.visible)
            loaded.controls.at(c.id)->setVisible(true);

    if (desc.onCreated)
        desc.onCreated();

    loaded.controls.at(desc.componentId)->setVisible(true);
    m_view->showWindow(desc.windowId);
}

// A copy has the template's settings and no handlers, a fresh id, and starts hidden directly beneath
// its template, whatever the template's own visibility.
void Toolkit::copy(ComponentRef templ, ComponentRef& slot)
{
    Control& source = find(templ);
    const std::unique_ptr<ControlDesc> desc = source.copyDesc();
    if (!desc)
        runtimeError("component " + std::to_string(templ.component) + " cannot be copied");
    LoadedWindow& loaded = m_windows.at(templ.window);
    desc->id = loaded.nextId++;
    createControl(loaded, *desc);
    slot = {templ.window, desc->id};
    m_view->stackUnder(slot, templ);
}

void Toolkit::setFocus(ComponentRef ref)
{
    find(ref);
    m_view->setFocus(ref);
}

int Toolkit::run()
{
    if (!m_windows.empty())
        m_view->run();
    destroyAll();
    callExitRoutine();
    return 0;
}

void Toolkit::destroyAll()
{
    for (auto& [id, loaded] : m_windows) {
        if (loaded.desc.onDestroyed)
            loaded.desc.onDestroyed();
        loaded.controls.clear();
        m_view->destroyWindow(id);
    }
    m_windows.clear();
}

void Toolkit::callExitRoutine()
{
    if (m_exitRoutineCalled || !m_exitRoutine)
        return;
    m_exitRoutineCalled = true;
    m_exitRoutine();
}

// Tab and Esc come before any key event, wherever the focus is.
bool Toolkit::keyTaken(ComponentRef focused, int virtualKey, int modifiers)
{
    const auto w = m_windows.find(focused.window);
    if (w == m_windows.end())
        return false;
    LoadedWindow& loaded = w->second;
    if (virtualKey == kEscapeKey && modifiers == 0) {
        if (Control* window = tryFind({focused.window, loaded.desc.componentId}))
            window->setVisible(false);
        m_view->closeWindow(focused.window);
        return true;
    }
    if (virtualKey == kTabKey && (modifiers == 0 || modifiers == kShift)) {
        moveFocus(loaded, focused, modifiers == kShift);
        return true;
    }
    return false;
}

// Tab walks the controls that take the focus in the order they were made (for the form: from the top
// of the window down), round and round; the window itself is never one of them, so from the window
// Tab goes to the first and Shift+Tab to the last.
void Toolkit::moveFocus(LoadedWindow& loaded, ComponentRef from, bool backward)
{
    std::vector<int32_t> stops;
    for (int32_t id : loaded.creationOrder) {
        const Control& c = *loaded.controls.at(id);
        if (c.takesTabFocus() && c.visible() && c.enabled())
            stops.push_back(id);
    }
    if (stops.empty())
        return;
    const auto at = std::find(stops.begin(), stops.end(), from.component);
    size_t next;
    if (at == stops.end())
        next = backward ? stops.size() - 1 : 0;
    else {
        const size_t i = static_cast<size_t>(at - stops.begin());
        next = backward ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
    }
    m_view->setFocus({loaded.desc.windowId, stops[next]});
}

// The window's key-down events fire only while the window itself holds the keyboard focus, once per
// press of a key. A key-up fires while the window holds the focus, and also while one of its controls
// does when the key went down on the window: focus moving among the window's own controls neither
// releases a held key nor leaves one held after the player let it go.
void Toolkit::windowKey(int32_t windowId, int virtualKey, int modifiers, bool down)
{
    const auto w = m_windows.find(windowId);
    if (w == m_windows.end())
        return;
    LoadedWindow& loaded = w->second;
    if (down) {
        if (!loaded.holdsFocus || !loaded.keysDown.insert(virtualKey).second)
            return;
    } else if (loaded.keysDown.erase(virtualKey) == 0 && !loaded.holdsFocus) {
        return;
    }
    const KeyHandler handler = down ? loaded.desc.onKeyDown : loaded.desc.onKeyUp;
    if (handler)
        handler(virtualKey, modifiers);
}

void Toolkit::windowFocusChanged(int32_t windowId, bool holdsFocus)
{
    if (const auto w = m_windows.find(windowId); w != m_windows.end())
        w->second.holdsFocus = holdsFocus;
}

// The key-ups of keys down now go to the other window; the window's handler hears that they will not
// come, and a key still down when the window is back is a key it has not seen pressed.
void Toolkit::windowDeactivated(int32_t windowId)
{
    const auto w = m_windows.find(windowId);
    if (w == m_windows.end())
        return;
    w->second.holdsFocus = false;
    w->second.keysDown.clear();
    if (w->second.desc.onDeactivated) {
        const ClickHandler handler = w->second.desc.onDeactivated;
        handler();
    }
}

} // namespace ui
