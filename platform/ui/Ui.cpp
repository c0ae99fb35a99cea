/*
 * Forwards each public toolkit operation to the one Toolkit instance and turns the view's input
 * calls into calls of the form's handlers. Property, item and dialog calls look the control up
 * with find, and check its kind where the call needs a list or a file dialog. The input entry
 * points look it up with tryFind instead, so input for a control that is gone is ignored.
 * runtimeError writes its message, calls the exit routine and ends the process.
 */
#include "platform/ui/Ui.h"

#include "platform/ui/DialogControl.h"
#include "platform/ui/LabelControl.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/PictureControl.h"
#include "platform/ui/SliderControl.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/View.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ui {
namespace {

Toolkit& toolkit() { return Toolkit::instance(); }

ListControl& listControl(ComponentRef ref)
{
    Control& control = toolkit().find(ref);
    // Only list and combo boxes are ListControls; runtimeError does not return, so the cast below
    // is reached only after this check passes.
    if (control.kind() != Kind::ListBox && control.kind() != Kind::ComboBox)
        runtimeError("component " + std::to_string(ref.component) + " holds no items");
    return static_cast<ListControl&>(control);
}

// Input for a control that is gone (a late event of a window being destroyed) is dropped.
template <typename T>
T* controlOf(ComponentRef ref, Kind a, Kind b = Kind::Window)
{
    Control* control = toolkit().tryFind(ref);
    if (!control || (control->kind() != a && control->kind() != b))
        return nullptr;
    return static_cast<T*>(control);
}

} // namespace

void registerExitRoutine(std::function<void()> routine) { toolkit().setExitRoutine(std::move(routine)); }

void loadWindow(const WindowDesc& desc) { toolkit().load(desc); }

int runEventLoop() { return toolkit().run(); }

void destroyAllWindows() { toolkit().destroyAll(); }

void runtimeError(std::string_view message)
{
    // The precision argument bounds the output because a string_view need not end in a null
    // character.
    std::fprintf(stderr, "piano: run-time error: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    // The message is flushed first, so it is written even before the exit routine runs; _Exit then
    // skips static destructors and atexit handlers.
    toolkit().callExitRoutine();
    std::_Exit(1);
}

int32_t readInt(ComponentRef ref, int property) { return toolkit().find(ref).readInt(property); }
void writeInt(ComponentRef ref, int property, int32_t value) { toolkit().find(ref).writeInt(property, value); }
std::string readText(ComponentRef ref, int property) { return toolkit().find(ref).readText(property); }
void writeText(ComponentRef ref, int property, std::string_view text) { toolkit().find(ref).writeText(property, text); }
std::vector<uint8_t> readBytes(ComponentRef ref, int property) { return toolkit().find(ref).readBytes(property); }
void writeBytes(ComponentRef ref, int property, const std::vector<uint8_t>& bytes) { toolkit().find(ref).writeBytes(property, bytes); }

void appendItem(ComponentRef ref, std::string_view text) { listControl(ref).append(text); }
int itemCount(ComponentRef ref) { return listControl(ref).count(); }
std::string itemText(ComponentRef ref, int index) { return listControl(ref).item(index); }

void copyControl(ComponentRef templ, ComponentRef& slot) { toolkit().copy(templ, slot); }

void setFocus(ComponentRef ref) { toolkit().setFocus(ref); }

void processPendingEvents() { toolkit().view().processPendingEvents(); }

bool openFileDialog(ComponentRef dialog)
{
    Control& control = toolkit().find(dialog);
    if (control.kind() != Kind::CommonDlg)
        runtimeError("component " + std::to_string(dialog.component) + " is no file dialog");
    // The current driver goes along, so a scripted driver installed by setDialogDriver answers
    // instead of the user.
    return static_cast<DialogControl&>(control).open(toolkit().dialogDriver());
}

// Assigns through the reference into the toolkit's own driver; an empty function restores the real
// dialog.
void setDialogDriver(DialogDriver driver) { toolkit().dialogDriver() = std::move(driver); }

void enableVisualStyle(int scheme) { toolkit().view().enableVisualStyle(scheme); }

void setView(View* view) { toolkit().setView(view); }

namespace input {

bool keyTaken(ComponentRef focused, int virtualKey, int modifiers)
{
    return toolkit().keyTaken(focused, virtualKey, modifiers);
}

void windowKeyDown(int32_t windowId, int virtualKey, int modifiers) { toolkit().windowKey(windowId, virtualKey, modifiers, true); }
void windowKeyUp(int32_t windowId, int virtualKey, int modifiers) { toolkit().windowKey(windowId, virtualKey, modifiers, false); }
void windowFocusChanged(int32_t windowId, bool holdsFocus) { toolkit().windowFocusChanged(windowId, holdsFocus); }
void windowDeactivated(int32_t windowId) { toolkit().windowDeactivated(windowId); }

void clicked(ComponentRef button)
{
    // Nothing happens for a button that is gone, is of another kind or has no click handler.
    if (const Control* c = controlOf<Control>(button, Kind::Button))
        if (const ClickHandler handler = c->desc().onClicked)
            handler();
}

void itemSelected(ComponentRef list, int index)
{
    ListControl* c = controlOf<ListControl>(list, Kind::ListBox, Kind::ComboBox);
    if (!c)
        return;
    // The control records the user's choice before the handler runs, so a handler that reads the
    // selection gets the new index.
    c->userSelected(index);
    if (const ClickHandler handler = c->desc().onSelected)
        handler();
}

void sliderMoved(ComponentRef slider, int position)
{
    // A slider calls no handler here; the control itself deals with the new thumb position.
    if (SliderControl* c = controlOf<SliderControl>(slider, Kind::SliderBar))
        c->thumbMoved(position);
}

// x and y go to the handler as unsigned 16-bit values: a release left of or above the control (possible
// while it holds the mouse) arrives as a large number.
void leftReleased(ComponentRef ref, int x, int y, int modifiers)
{
    // No kind check: any control whose view reports releases gets here, and one without a handler
    // drops it.
    const Control* c = toolkit().tryFind(ref);
    if (!c)
        return;
    if (const MouseHandler handler = c->desc().onLeftReleased)
        handler(static_cast<uint16_t>(x), static_cast<uint16_t>(y), modifiers);
}

void timerTick(ComponentRef timerOrPicture)
{
    // A picture box's timer drives its own animation and is checked first; only a timer control
    // calls the form's tick handler.
    if (PictureControl* box = controlOf<PictureControl>(timerOrPicture, Kind::PicBox)) {
        box->tick();
        return;
    }
    if (const Control* c = controlOf<Control>(timerOrPicture, Kind::Timer))
        if (const ClickHandler handler = c->desc().onTick)
            handler();
}

LabelFace labelFace(ComponentRef label)
{
    if (const LabelControl* c = controlOf<LabelControl>(label, Kind::Label))
        return c->face();
    // A label that is gone gets a default face.
    return {};
}

ShapeFace shapeFace(ComponentRef shape)
{
    const Control* c = controlOf<Control>(shape, Kind::ShapeBox);
    if (!c)
        return {};
    const ShapeSetup& s = c->desc().shape;
    const Rect r = c->place();
    const int w = s.outlineWidth;
    // Example: a 100 x 40 box with outline width 3 fills {3, 3, 94, 34}; with outline width 25
    // both sizes drop to 0 and nothing is filled.
    return {s.background, s.outline, s.fill, {w, w, std::max(r.width - 2 * w, 0), std::max(r.height - 2 * w, 0)}};
}

} // namespace input
} // namespace ui
