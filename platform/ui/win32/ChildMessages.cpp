// What the common controls tell their parent, turned into the core's entry points; and the trackbar's
// release, reported before the trackbar itself handles it.

#include "platform/ui/win32/KeyCodes.h"
#include "platform/ui/win32/Win32View.h"

#include <commctrl.h>
#include <windowsx.h>

namespace ui::win32 {

// Returns true once it has handled the message and set `result`; false, with `result` untouched,
// leaves the message to the caller. Nothing is handled while no view is installed.
bool childMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    Win32View* v = view();
    if (!v)
        return false;
    switch (message) {
    case WM_COMMAND: {
        // A control's notification names the control's window in lParam; a window the view holds
        // no entry for is not handled here.
        Entry* child = v->entryOf(reinterpret_cast<HWND>(lParam));
        if (!child)
            return false;
        const UINT code = HIWORD(wParam);
        const ComponentRef ref = child->ref;
        // Only button clicks and selection changes of list and combo boxes reach the core; any
        // other notification code returns false.
        if (child->kind == Kind::Button && code == BN_CLICKED)
            input::clicked(ref);
        else if (child->kind == Kind::ListBox && code == LBN_SELCHANGE)
            input::itemSelected(ref, static_cast<int>(SendMessageW(child->hwnd, LB_GETCURSEL, 0, 0)));
        else if (child->kind == Kind::ComboBox && code == CBN_SELCHANGE)
            input::itemSelected(ref, static_cast<int>(SendMessageW(child->hwnd, CB_GETCURSEL, 0, 0)));
        else
            return false;
        result = 0;
        return true;
    }
    case WM_HSCROLL: {
        Entry* child = v->entryOf(reinterpret_cast<HWND>(lParam));
        if (!child || child->kind != Kind::SliderBar)
            return false;
        // The trackbar tells of every step and again when the drag ends; the core hears each new place once.
        const int position = static_cast<int>(SendMessageW(child->hwnd, TBM_GETPOS, 0, 0));
        // sliderPosition remembers the last place the core heard of: a drag from 3 to 5 sends
        // steps at 4 and 5 and an end at 5, so the core hears 4 and 5 once each.
        if (position != child->sliderPosition) {
            child->sliderPosition = position;
            input::sliderMoved(child->ref, position);
        }
        result = 0;
        return true;
    }
    case WM_CTLCOLORLISTBOX: {
        Entry* child = v->entryOf(reinterpret_cast<HWND>(lParam));
        // Only list boxes given their own brush or text colour are coloured here; the rest keep
        // the system's default colours.
        if (!child || (!child->listBrush && !child->listTextSet))
            return false;
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (child->listTextSet)
            SetTextColor(dc, child->listText);
        if (child->listBrush) {
            LOGBRUSH brush = {};
            // The brush's own colour is read back so the background behind the text matches the
            // brush that fills the rest of the list.
            GetObjectW(child->listBrush, sizeof brush, &brush);
            SetBkColor(dc, brush.lbColor);
            result = reinterpret_cast<LRESULT>(child->listBrush);
        } else {
            // With a text colour but no brush, the list keeps the system's window colour.
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        return true;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        Entry* child = v->entryOf(item->hwndItem);
        // Only buttons marked for the transport font are drawn here; any other owner-drawn item
        // goes back to the caller.
        if (!child || !child->transportFont)
            return false;
        drawTransportButton(*item, v->scale().transportFont(), v->visualStyle());
        result = TRUE;
        return true;
    }
    default:
        return false;
    }
}

LRESULT CALLBACK sliderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // The release reaches the core in form units before DefSubclassProc hands it to the trackbar:
    // at 144 DPI a release at x 150 is reported as 100.
    if (message == WM_LBUTTONUP)
        if (Win32View* v = view())
            if (Entry* self = v->entryOf(hwnd); self && self->reportsRelease)
                input::leftReleased(self->ref, v->scale().toForm(GET_X_LPARAM(lParam)),
                                    v->scale().toForm(GET_Y_LPARAM(lParam)), mouseModifiers(wParam));
    // Every message, the release included, still goes on to the trackbar.
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace ui::win32
