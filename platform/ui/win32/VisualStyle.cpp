#include "platform/ui/win32/Win32View.h"

#include <uxtheme.h>

namespace ui::win32 {

// The manifest gives the process version 6 of the common controls. Until the program asks for the
// visual style, buttons and combo boxes keep the classic look (their theme switched off); then every
// one of them, and every later one, takes the system's current theme. The system's own colour scheme
// decides the border colour, whatever `scheme` asks for.
void Win32View::applyStyle(const Entry& entry) const
{
    if (entry.kind != Kind::Button && entry.kind != Kind::ComboBox)
        return;
    if (m_visualStyle)
        SetWindowTheme(entry.hwnd, nullptr, nullptr);
    else
        SetWindowTheme(entry.hwnd, L"", L"");
}

void Win32View::enableVisualStyle(int)
{
    m_visualStyle = true;
    for (const auto& [key, entry] : m_entries)
        if (entry.kind == Kind::Button || entry.kind == Kind::ComboBox) {
            applyStyle(entry);
            InvalidateRect(entry.hwnd, nullptr, TRUE);
        }
}

} // namespace ui::win32
