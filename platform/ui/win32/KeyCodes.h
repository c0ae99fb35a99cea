#pragma once
// The key codes the core takes, from Win32 key messages; pure functions, GUI thread.

#include <windows.h>

namespace ui::win32 {

// The virtual-key code of a WM_KEYDOWN/WM_KEYUP (and their WM_SYS forms): the system's own code, except
// that the keypad's digits, minus, point and slash count as the main block's keys.
int virtualKeyFor(WPARAM wParam);
// Ctrl 1, Shift 2, Alt 4, as the keys stand now.
int modifierState();
// The same from a mouse message's key flags (Alt from the keyboard's state).
int mouseModifiers(WPARAM wParam);

} // namespace ui::win32
