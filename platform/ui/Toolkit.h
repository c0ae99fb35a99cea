#pragma once
// The toolkit core: the loaded windows and their controls by reference, the loading order, run-time
// copies, the focus rule, and the input a view reports turned into the handlers' events; GUI thread.

#include "platform/ui/Control.h"
#include "platform/ui/Ui.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ui {

class View;

class Toolkit {
public:
    static Toolkit& instance();

    void setView(View* view);
    View& view() const { return *m_view; }

    Control& find(ComponentRef ref);
    Control* tryFind(ComponentRef ref);

    void load(const WindowDesc& desc);
    int run();
    // Deletes every window and its controls (the end of a run, or a test's clean-up).
    void destroyAll();
    void copy(ComponentRef templ, ComponentRef& slot);
    void setFocus(ComponentRef ref);

    // Input from the view (see View.h, namespace input).
    bool keyTaken(ComponentRef focused, int virtualKey, int modifiers);
    void windowKey(int32_t windowId, int virtualKey, int modifiers, bool down);
    void windowFocusChanged(int32_t windowId, bool holdsFocus);
    void windowDeactivated(int32_t windowId);

    void setExitRoutine(std::function<void()> routine) { m_exitRoutine = std::move(routine); }
    void callExitRoutine();
    DialogDriver& dialogDriver() { return m_dialogDriver; }

private:
    Toolkit();

    struct LoadedWindow {
        WindowDesc desc;
        std::map<int32_t, std::unique_ptr<Control>> controls;
        std::vector<int32_t> creationOrder;   // the order Tab walks
        int32_t nextId = 0;
        bool holdsFocus = false;
        // Keys whose key-down the window's handler had and whose key-up it has not.
        std::set<int> keysDown;
    };
    void createControl(LoadedWindow& loaded, const ControlDesc& desc);
    void moveFocus(LoadedWindow& loaded, ComponentRef from, bool backward);

    View* m_view;
    std::map<int32_t, LoadedWindow> m_windows;
    std::function<void()> m_exitRoutine;
    bool m_exitRoutineCalled = false;
    DialogDriver m_dialogDriver;
};

} // namespace ui
