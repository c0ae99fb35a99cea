#pragma once
// Where the toolkit core meets a platform's view: the View a platform implements, and the core's entry
// points that the view calls with the user's input. GUI thread only, both ways.
//
// The core (platform/ui) holds every control's state and rule: places, texts, the numbered properties
// with their clamps, selections, the slider's stored position, timer periods, the loading order, the
// focus rule, Tab and Esc, the order of events, and what a label or shape box looks like, as colours.
// A view (platform/ui/qt, platform/ui/win32) only puts controls on the screen, paints what the core
// computed, turns the platform's input into the calls of `ui::input` below and runs the event loop.
// The view never calls a handler of the form itself and never decides a rule.

#include "platform/picture/Picture.h"
#include "platform/ui/FormTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// What a label shows, computed by the core on every repaint. Coordinates are the label's own.
struct LabelFace {
    Rect inner;                        // the area inside the border
    std::vector<Colour> rows;          // one colour per pixel row of `inner`, top first (flat: all equal)
    bool border = false;               // a 1-pixel black frame along the label's outer edge
    std::vector<std::string> lines;    // caption paragraphs (UTF-8); with wrap on, a view breaks each
                                       // further at word ends to fit `inner.width`; "&" is no mnemonic
    bool wrap = false;
    Colour textColour;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;       // where one unwrapped line sits; wrapped text starts at the top
};
// The caption's first line's top inside `face.inner`, given the view font's line advance in pixels.
// Lines advance by the font's pixel height (12 for the default GUI font), as the classic GUI font's do.
int captionTop(const LabelFace& face, int lineAdvance);

// What a shape box shows: `background` over the whole box, then `outline` over the whole box, then
// `fill` over `fillArea` (the outline's pen stays inside the bounds).
struct ShapeFace {
    Colour background, outline, fill;
    Rect fillArea;
};

// One open-file dialog as the user is to see it.
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;   // "*.mp3", "*.wav"
};
struct FileDialogRequest {
    std::string title;
    std::vector<FileFilter> filters;     // the first one preselected
    std::string fileName;                // the name the file-name box starts with
};

// Implemented by each platform. The core calls it in the order the rules need (see Toolkit.cpp: load).
class View {
public:
    virtual ~View() = default;

    // A top-level window, hidden, centred on the screen, with the outer size `desc.width` × `desc.height`,
    // `desc.caption` as its title and `icon` (nothing when the stored icon did not decode) as its icon.
    // Its fixed frame has a system menu and a close box; clicks give it the focus, Tab never does.
    virtual void createWindow(const WindowDesc& desc, const picture::Frame* icon) = 0;
    // Shows the window, activates it and gives it the keyboard focus.
    virtual void showWindow(int32_t windowId) = 0;
    // Closes the window as its close box does; the event loop ends when no window is open.
    virtual void closeWindow(int32_t windowId) = 0;
    // Destroys the window and every control in it.
    virtual void destroyWindow(int32_t windowId) = 0;

    // A control of a visible kind (Label, Button, ListBox, ComboBox, SliderBar, ShapeBox, PicBox),
    // hidden, inside the window or inside the control `desc.parentId`, at `desc`'s place, on top of its
    // siblings. The settings of `desc` give its look (fonts, colours, slider range and ticks); its
    // handler fields only tell which events the control reports.
    virtual void createControl(ComponentRef ref, const ControlDesc& desc) = 0;
    virtual void place(ComponentRef ref, Rect rect) = 0;
    virtual void setVisible(ComponentRef ref, bool visible) = 0;
    virtual void setEnabled(ComponentRef ref, bool enabled) = 0;
    virtual void raise(ComponentRef ref) = 0;                              // on top of its siblings
    virtual void stackUnder(ComponentRef ref, ComponentRef sibling) = 0;   // directly beneath `sibling`
    // The title-bar text of a window, or a button's caption, shown as it stands.
    virtual void setText(ComponentRef ref, std::string_view text) = 0;
    // The label or shape box is to be painted again from input::labelFace / input::shapeFace.
    virtual void repaint(ComponentRef ref) = 0;
    // List and combo box items; selecting never reports input::itemSelected.
    virtual void appendItem(ComponentRef ref, std::string_view text) = 0;
    virtual void selectItem(ComponentRef ref, int index) = 0;              // -1: nothing selected
    // Moves the slider's thumb (already within its range); reports no input::sliderMoved.
    virtual void setSliderThumb(ComponentRef ref, int position) = 0;
    // The picture box drops what it showed and shows the first frame of `picture` stretched to the
    // box; an empty picture leaves only the box's background. The view keeps the frames: the core
    // animates them with showFrame, timed by setTimer on the box's own reference.
    virtual void showPicture(ComponentRef ref, picture::Picture&& picture) = 0;
    virtual void showFrame(ComponentRef ref, size_t frame) = 0;
    // Stops the timer of a timer control or picture box and, for a period above 0, starts it again:
    // input::timerTick once per period.
    virtual void setTimer(ComponentRef ref, int periodMs) = 0;
    // Gives the keyboard focus to the control, or to the window itself for its own component.
    virtual void setFocus(ComponentRef ref) = 0;
    // Modal over the window; runs its own event loop, in which timers keep ticking. The chosen full
    // path, or nothing when the user cancels. Only existing files in existing folders can be chosen.
    virtual std::optional<std::string> openFileDialog(int32_t ownerWindowId, const FileDialogRequest& request) = 0;
    // Dispatches every event already waiting, then returns.
    virtual void processPendingEvents() = 0;
    // Runs the event loop until no window is open.
    virtual void run() = 0;
    // Restyles buttons, edit boxes, combo boxes and up-down controls of every window, later ones too.
    virtual void enableVisualStyle(int scheme) = 0;
};

// Installs the platform's view (null: none, for tests of the core alone). Each platform's
// ui::initialise does this.
void setView(View* view);

// The core's entry points for a view: the user's input, in the order it happened. Keys arrive as the
// Windows virtual-key codes the handlers know (letters 0x41-0x5A and digits 0x30-0x39 whatever Shift,
// Caps Lock or the layout, the keypad's digits as digits and its - . / as 0xBD 0xBE 0xBF), modifiers
// as 1 Ctrl + 2 Shift + 4 Alt.
namespace input {

// Every key press first, wherever the focus is (`focused`: the control, or the window's own component).
// True when the core took it and nothing else may see it: Tab and Shift+Tab (modifiers 0 and 2) move
// the focus to the next or previous control, Esc without modifiers closes the window.
[[nodiscard]] bool keyTaken(ComponentRef focused, int virtualKey, int modifiers);
// Key transitions in the window, wherever the focus lies in it (the window itself, one of its controls
// or a control's pop-up list): one down per press, never for an automatic repeat, and one up per
// release. The core passes a down on only while the window itself holds the focus and an up also for a
// key whose down it passed on, so a key held while the focus moves among the window's controls stays
// held. A key that is down when the window gets the focus back from another window is not a new press:
// the view sends no down for it until it has been released and pressed again.
void windowKeyDown(int32_t windowId, int virtualKey, int modifiers);
void windowKeyUp(int32_t windowId, int virtualKey, int modifiers);
// The window itself gained or lost the keyboard focus (to one of its controls or another window).
void windowFocusChanged(int32_t windowId, bool holdsFocus);
// Another window took the keyboard focus from the window and its controls: the releases of the keys
// down now go there, so the window's keys are released.
void windowDeactivated(int32_t windowId);

void clicked(ComponentRef button);
// The user selected item `index` (-1: none) of a list or combo box.
void itemSelected(ComponentRef list, int index);
// The user moved the slider's thumb to `position`.
void sliderMoved(ComponentRef slider, int position);
// The left button was released over a label, shape box or slider that reports releases; x and y in its
// client coordinates. A view calls this before the control handles the release itself.
void leftReleased(ComponentRef ref, int x, int y, int modifiers);
void timerTick(ComponentRef timerOrPicture);

LabelFace labelFace(ComponentRef label);
ShapeFace shapeFace(ComponentRef shape);

} // namespace input
} // namespace ui
