// Painting what the core computed for labels and shape boxes, the transport buttons' quarter-turned
// captions, and the window icon from the program's own icon decoder.

#include "platform/text/win32/WideText.h"
#include "platform/ui/win32/Win32View.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ui::win32 {
namespace {

// A Colour's red, green and blue as a GDI colour.
COLORREF toColorRef(Colour c) { return RGB(c.r, c.g, c.b); }

// ExtTextOutW with ETO_OPAQUE and no text fills the rectangle in the background colour without a
// brush; the DC keeps that background colour afterwards.
void fill(HDC dc, const RECT& r, COLORREF colour)
{
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// Left, and any value not listed, aligns to the left.
UINT alignFlags(HAlign align)
{
    switch (align) {
    case HAlign::Centre: return DT_CENTER;
    case HAlign::Right: return DT_RIGHT;
    case HAlign::Left: break;
    }
    return DT_LEFT;
}

// Paragraphs are stacked downward from captionTop, each one line tall unless it wraps, all clipped
// to the inner rectangle; the DC's state is restored at the end.
void drawCaption(HDC dc, const LabelFace& face, HFONT font)
{
    if (face.lines.empty())
        return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, face.inner.left, face.inner.top, face.inner.left + face.inner.width,
                      face.inner.top + face.inner.height);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, toColorRef(face.textColour));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    // The font's line height is the step between lines; it is at least 1, so the rounding below
    // never divides by zero.
    const int advance = std::max<int>(1, metrics.tmHeight);
    // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
    const UINT align = alignFlags(face.hAlign) | DT_NOPREFIX;
    // Lines break at word ends, and a word wider than the label anywhere.
    const UINT wrap = DT_WORDBREAK | DT_EDITCONTROL | align;
    const int left = face.inner.left, right = face.inner.left + face.inner.width;
    int y = captionTop(face, advance);
    for (const std::string& paragraph : face.lines) {
        const std::wstring line = text::toWide(paragraph);
        int lines = 1;
        if (face.wrap && !line.empty()) {
            RECT measure{left, y, right, y + advance};
            DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &measure, DT_CALCRECT | wrap);
            // The measured height is rounded up to whole lines: with an advance of 16 and a
            // measured height of 40, (40 + 15) / 16 gives 3 lines.
            lines = std::max(1, static_cast<int>((measure.bottom - measure.top + advance - 1) / advance));
            RECT box{left, y, right, y + lines * advance};
            DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &box, wrap);
        } else if (!line.empty()) {
            RECT box{left, y, right, y + advance};
            // An unwrapped paragraph keeps to one line and may run past its box, though not past
            // the inner clip.
            DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &box, DT_SINGLELINE | DT_NOCLIP | align);
        }
        // An empty paragraph still takes one line, so it leaves a blank line between its
        // neighbours.
        y += lines * advance;
    }
    RestoreDC(dc, saved);
}

} // namespace

void paintLabel(HDC dc, const RECT& client, const LabelFace& face, HFONT font)
{
    // Each entry of rows colours one pixel row of the inner area, top first; with an inner height
    // of 20 and 30 entries only the first 20 are painted.
    const int rows = std::min(face.inner.height, static_cast<int>(face.rows.size()));
    for (int y = 0; y < rows; ++y) {
        const RECT row{face.inner.left, face.inner.top + y, face.inner.left + face.inner.width, face.inner.top + y + 1};
        fill(dc, row, toColorRef(face.rows[static_cast<size_t>(y)]));
    }
    // The caption goes over the row colours, and the border over both.
    drawCaption(dc, face, font);
    if (face.border)
        FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void paintShape(HDC dc, const RECT& client, const ShapeFace& face)
{
    fill(dc, client, toColorRef(face.background));
    fill(dc, client, toColorRef(face.outline));
    // fillArea is in client coordinates and is turned from left, top, width and height into edges.
    const RECT area{face.fillArea.left, face.fillArea.top, face.fillArea.left + face.fillArea.width,
                    face.fillArea.top + face.fillArea.height};
    fill(dc, area, toColorRef(face.fill));
}

// The button's face as the system draws a push button (themed once the visual style is on), then the
// caption turned a quarter to the left, centred, as the transport font shows it.
void drawTransportButton(const DRAWITEMSTRUCT& item, HFONT font, bool themed)
{
    HDC dc = item.hDC;
    RECT box = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    // A theme is used only when the visual style is on; where OpenThemeData gives none, the
    // classic frame is drawn.
    HTHEME theme = themed ? OpenThemeData(item.hwndItem, L"BUTTON") : nullptr;
    if (theme) {
        const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : PBS_NORMAL;
        // The parent's background goes down first, so that the theme's rounded corners show the
        // parent through them.
        DrawThemeParentBackground(item.hwndItem, dc, &box);
        DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &box, nullptr);
        CloseThemeData(theme);
    } else {
        DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }
    if (item.itemState & ODS_FOCUS) {
        RECT focus = box;
        // The focus rectangle lies 3 pixels inside the button's edge.
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }

    const int length = GetWindowTextLengthW(item.hwndItem);
    // One more character leaves room for the terminator; the caption is then cut to the length
    // GetWindowTextW actually copied.
    std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
    caption.resize(static_cast<size_t>(GetWindowTextW(item.hwndItem, caption.data(), length + 1)));
    const int saved = SaveDC(dc);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    // Turned a quarter to the left, the text runs upward from its reference point and lies to its right.
    const int centreX = (box.left + box.right) / 2 + (pressed ? 1 : 0);
    const int centreY = (box.top + box.bottom) / 2 + (pressed ? 1 : 0);
    // Half the extent is taken off each way: in a box 40 wide and 100 tall, a caption 60 long and
    // 16 high starts at (12, 80) and covers x 12 to 28, y 20 to 80.
    ExtTextOutW(dc, centreX - extent.cy / 2, centreY + extent.cx / 2, ETO_CLIPPED, &box, caption.c_str(),
                static_cast<UINT>(caption.size()), nullptr);
    RestoreDC(dc, saved);
}

// Builds a 32-bit top-down colour bitmap with alpha from the frame's pixels, whose bytes must
// follow the masks below (alpha, red, green, blue from high to low) and number width × height.
// Null when the bitmap can't be made; otherwise the caller owns the icon.
HICON iconFromFrame(const picture::Frame& frame)
{
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof header;
    header.bV5Width = frame.width;
    header.bV5Height = -frame.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour)
        return nullptr;
    std::memcpy(bits, frame.pixels.data(), frame.pixels.size() * sizeof(uint32_t));
    // With an alpha channel in the colour bitmap the mask only has to exist.
    const std::vector<uint8_t> clear(static_cast<size_t>((frame.width + 15) / 16 * 2) * frame.height, 0);
    HBITMAP mask = CreateBitmap(frame.width, frame.height, 1, 1, clear.data());
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not the icon was
    // made.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

} // namespace ui::win32
