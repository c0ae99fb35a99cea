#pragma once
// The scale of the view's windows (their DPI over the 96 that the form is laid out at) and the fonts
// made for it; GUI thread.
//
// The process is aware of each monitor's DPI (its manifest says so), so Windows leaves the scaling to
// the view instead of stretching the window as a bitmap: places and sizes are multiplied, fonts are
// made at the DPI, and labels are painted in form units under a scaling transform, so their text is
// drawn at the device's resolution. At 96 DPI every size is the form's and the fonts are the stock ones.

#include "platform/ui/FormTypes.h"

#include <windows.h>

namespace ui::win32 {

class DisplayScale {
public:
    DisplayScale();
    ~DisplayScale();
    DisplayScale(const DisplayScale&) = delete;
    DisplayScale& operator=(const DisplayScale&) = delete;

    int dpi() const { return m_dpi; }
    bool unscaled() const { return m_dpi == kFormDpi; }
    int toDevice(int formUnits) const { return MulDiv(formUnits, m_dpi, kFormDpi); }
    int toForm(int devicePixels) const { return MulDiv(devicePixels, kFormDpi, m_dpi); }
    RECT toDevice(const Rect& form) const;
    // True when the DPI changed; the fonts are then made anew (the old ones stay valid until the next change).
    bool setDpi(int dpi);

    // The controls' font at the window's DPI.
    HFONT guiFont() const { return m_guiFont; }
    // The same font at 96 DPI, for painting in form units under a scaling transform.
    HFONT formFont() const { return m_formFont; }
    // The transport buttons' quarter-turned caption font at the window's DPI, made when first asked for.
    HFONT transportFont();

    // The DPI of the monitor a window is on, else of the system.
    static int windowDpi(HWND hwnd);
    static int systemDpi();

    static constexpr int kFormDpi = 96;

private:
    HFONT guiFontAt(int dpi) const;
    void release();

    int m_dpi;
    int m_systemDpi;
    HFONT m_stockGuiFont;
    HFONT m_guiFont;
    HFONT m_formFont;
    HFONT m_transportFont = nullptr;
    // Replaced fonts, deleted at the next change: a control may still hold one until it is given the new.
    HFONT m_retired[3] = {};
};

} // namespace ui::win32
