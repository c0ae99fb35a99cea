#include "platform/ui/win32/DisplayScale.h"

namespace ui::win32 {
namespace {

bool fontInstalled(const wchar_t* face)
{
    HDC dc = GetDC(nullptr);
    LOGFONTW wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
        *reinterpret_cast<bool*>(found) = true;
        return 0;
    }, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// Windows 10 (1607) and later have the per-window call; earlier ones scale by the system's DPI alone.
template <typename Function>
Function user32(const char* name)
{
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user, name))) : nullptr;
}

} // namespace

DisplayScale::DisplayScale()
    : m_dpi(systemDpi())
    , m_systemDpi(m_dpi)
    , m_stockGuiFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)))
{
    m_guiFont = guiFontAt(m_dpi);
    m_formFont = guiFontAt(kFormDpi);
}

DisplayScale::~DisplayScale()
{
    release();
    for (HFONT font : {m_guiFont, m_formFont, m_transportFont})
        if (font && font != m_stockGuiFont)
            DeleteObject(font);
}

void DisplayScale::release()
{
    for (HFONT& font : m_retired) {
        if (font && font != m_stockGuiFont)
            DeleteObject(font);
        font = nullptr;
    }
}

int DisplayScale::systemDpi()
{
    using ForSystem = UINT(WINAPI*)();
    if (const auto forSystem = user32<ForSystem>("GetDpiForSystem"))
        return static_cast<int>(forSystem());
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kFormDpi;
}

int DisplayScale::windowDpi(HWND hwnd)
{
    using ForWindow = UINT(WINAPI*)(HWND);
    if (const auto forWindow = user32<ForWindow>("GetDpiForWindow"))
        if (const UINT dpi = forWindow(hwnd); dpi > 0)
            return static_cast<int>(dpi);
    return systemDpi();
}

// The stock GUI font is made at the system's DPI: at another DPI the same face at a height in proportion.
HFONT DisplayScale::guiFontAt(int dpi) const
{
    if (dpi == m_systemDpi)
        return m_stockGuiFont;
    LOGFONTW font = {};
    GetObjectW(m_stockGuiFont, sizeof font, &font);
    font.lfHeight = MulDiv(font.lfHeight, dpi, m_systemDpi);
    font.lfWidth = MulDiv(font.lfWidth, dpi, m_systemDpi);
    HFONT made = CreateFontIndirectW(&font);
    return made ? made : m_stockGuiFont;
}

RECT DisplayScale::toDevice(const Rect& form) const
{
    const int left = toDevice(form.left), top = toDevice(form.top);
    // The far edges are scaled too, so that neighbouring controls still meet.
    return RECT{left, top, toDevice(form.left + form.width), toDevice(form.top + form.height)};
}

bool DisplayScale::setDpi(int dpi)
{
    if (dpi <= 0 || dpi == m_dpi)
        return false;
    release();
    m_retired[0] = m_guiFont;
    m_retired[1] = m_transportFont;
    m_dpi = dpi;
    m_guiFont = guiFontAt(dpi);
    m_transportFont = nullptr;
    return true;
}

// The vertical Song face turned a quarter, as the captions were designed in; another face turned the
// same way where it is not installed.
HFONT DisplayScale::transportFont()
{
    if (m_transportFont)
        return m_transportFont;
    LOGFONTW font = {};
    GetObjectW(m_stockGuiFont, sizeof font, &font);
    font.lfHeight = -toDevice(12);
    font.lfWeight = FW_NORMAL;
    font.lfEscapement = font.lfOrientation = 900;
    for (const wchar_t* face : {L"@SimSun", L"@\u5B8B\u4F53"})
        if (fontInstalled(face)) {
            lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
            font.lfCharSet = DEFAULT_CHARSET;
            break;
        }
    m_transportFont = CreateFontIndirectW(&font);
    return m_transportFont;
}

} // namespace ui::win32
