// The procedures of the view's own window classes: the program's window, labels and shape boxes
// (painted from the core's faces), picture boxes.

#include "platform/ui/win32/KeyCodes.h"
#include "platform/ui/win32/PictureBox.h"
#include "platform/ui/win32/Win32View.h"

#include <windowsx.h>

namespace ui::win32 {
namespace {

// Clicks anywhere in the window that no control takes give the window itself the focus.
void focusWindowOf(HWND hwnd)
{
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (GetFocus() != top)
        SetFocus(top);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (childMessage(message, wParam, lParam, result))
        return result;
    Win32View* v = view();
    Entry* self = v ? v->entryOf(hwnd) : nullptr;
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    const int32_t windowId = self->ref.window;
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, self->windowBrush);
        return 1;
    }
    case WM_CLOSE:
        v->hideWindow(hwnd);
        return 0;
    case WM_ACTIVATE:
        // Only another window takes the activation; the combo box's dropped list does not.
        if (LOWORD(wParam) == WA_INACTIVE)
            input::windowDeactivated(windowId);
        break;
    case WM_SETFOCUS:
        input::windowFocusChanged(windowId, true);
        return 0;
    case WM_KILLFOCUS:
        input::windowFocusChanged(windowId, false);
        return 0;
    case WM_LBUTTONDOWN:
        focusWindowOf(hwnd);
        return 0;
    case WM_TIMER:
        input::timerTick({windowId, static_cast<int32_t>(wParam)});
        return 0;
    case WM_DPICHANGED:
        v->dpiChanged(hwnd, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    default:
        break;
    }
    // The message loop reported the keys already (Win32View::reportKey). Alt and F10 still reach the
    // system menu, Alt+F4 still closes.
    if (message == WM_KEYDOWN || message == WM_KEYUP)
        return 0;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK faceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (childMessage(message, wParam, lParam, result))
        return result;
    Win32View* v = view();
    Entry* self = v ? v->entryOf(hwnd) : nullptr;
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        // Drawn off screen and copied at once, so a key changing colour never flickers.
        HDC buffer = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ old = SelectObject(buffer, bitmap);
        // The face is the core's, in form units: scaled by a transform, under which text is drawn at
        // the device's resolution.
        DisplayScale& scale = v->scale();
        RECT face = client;
        if (!scale.unscaled()) {
            SetGraphicsMode(buffer, GM_ADVANCED);
            const float factor = static_cast<float>(scale.dpi()) / DisplayScale::kFormDpi;
            const XFORM transform{factor, 0, 0, factor, 0, 0};
            SetWorldTransform(buffer, &transform);
            face = RECT{0, 0, self->form.width, self->form.height};
        }
        if (self->kind == Kind::ShapeBox)
            paintShape(buffer, face, input::shapeFace(self->ref));
        else
            paintLabel(buffer, face, input::labelFace(self->ref), scale.formFont());
        if (!scale.unscaled()) {
            ModifyWorldTransform(buffer, nullptr, MWT_IDENTITY);
            SetGraphicsMode(buffer, GM_COMPATIBLE);
        }
        BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
        SelectObject(buffer, old);
        DeleteObject(bitmap);
        DeleteDC(buffer);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
        focusWindowOf(hwnd);
        // Holding the mouse makes the release come here even when it ends outside.
        if (self->reportsRelease)
            SetCapture(hwnd);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (self->reportsRelease)
            input::leftReleased(self->ref, v->scale().toForm(GET_X_LPARAM(lParam)),
                                v->scale().toForm(GET_Y_LPARAM(lParam)), mouseModifiers(wParam));
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK pictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (childMessage(message, wParam, lParam, result))
        return result;
    Win32View* v = view();
    PictureBox* box = v ? v->pictureOf(hwnd) : nullptr;
    if (!box)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        box->paint(dc, client);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
        focusWindowOf(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

void registerClasses(HINSTANCE instance)
{
    WNDCLASSEXW window = {};
    window.cbSize = sizeof window;
    window.lpfnWndProc = windowProc;
    window.hInstance = instance;
    window.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));   // the arrow
    window.lpszClassName = kWindowClass;
    RegisterClassExW(&window);

    WNDCLASSEXW face = window;
    face.lpfnWndProc = faceProc;
    face.lpszClassName = kFaceClass;
    RegisterClassExW(&face);

    WNDCLASSEXW picture = window;
    picture.lpfnWndProc = pictureProc;
    picture.lpszClassName = kPictureClass;
    RegisterClassExW(&picture);
}

} // namespace ui::win32
