// The platform's start of the run time on Windows: the common controls, the view's window classes and
// the view the toolkit core draws through; also the platform's temporary folder.

#include "platform/text/win32/WideText.h"
#include "platform/ui/Ui.h"
#include "platform/ui/win32/Win32View.h"

#include <commctrl.h>

namespace ui {

StartResult initialise(int&, char**)
{
    if (win32::view())
        return StartResult::Ok;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    win32::registerClasses(instance);
    // Lives as long as the program: the toolkit draws through it until the program ends.
    setView(new win32::Win32View(instance));
    return StartResult::Ok;
}

// GetTempPathW ends with a backslash.
std::string tempFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH)
        return {};
    return text::fromWide(std::wstring_view(path, length));
}

} // namespace ui
