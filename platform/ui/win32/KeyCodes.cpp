/*
 * Turns Win32 key and mouse message data into the core's key codes and its Ctrl, Shift and Alt
 * bits, reading only the keyboard's current state.
 */
#include "platform/ui/win32/KeyCodes.h"

namespace ui::win32 {

int virtualKeyFor(WPARAM wParam)
{
    const int vk = static_cast<int>(wParam);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SUBTRACT: return VK_OEM_MINUS;
    case VK_DECIMAL: return VK_OEM_PERIOD;
    case VK_DIVIDE: return VK_OEM_2;
    default: return vk;
    }
}

int modifierState()
{
    int state = 0;
    // GetKeyState's high bit, which makes its value negative, means the key is held down.
    if (GetKeyState(VK_CONTROL) < 0)
        state |= 1;
    if (GetKeyState(VK_SHIFT) < 0)
        state |= 2;
    if (GetKeyState(VK_MENU) < 0)
        state |= 4;
    return state;
}

int mouseModifiers(WPARAM wParam)
{
    int state = 0;
    if (wParam & MK_CONTROL)
        state |= 1;
    if (wParam & MK_SHIFT)
        state |= 2;
    if (GetKeyState(VK_MENU) < 0)
        state |= 4;
    return state;
}

} // namespace ui::win32
