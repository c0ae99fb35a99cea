// Prints the text of every control in the piano's window, one a line as "x,y text": the control's place
// in its parent's client area, then its text in UTF-8. run.sh reads what a button shows through it,
// from the control itself rather than from the screen.
// Usage: window_texts   (exit 1 when no piano window is open)

#include "platform/ui/win32/Win32View.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

BOOL CALLBACK printControl(HWND control, LPARAM)
{
    wchar_t text[512] = {};
    GetWindowTextW(control, text, 512);
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    std::printf("%ld,%ld %s\n", place.left, place.top, utf8(text).c_str());
    return TRUE;
}

} // namespace

int main()
{
    HWND window = FindWindowW(ui::win32::kWindowClass, nullptr);
    if (!window)
        return 1;
    EnumChildWindows(window, printControl, 0);
    return 0;
}
