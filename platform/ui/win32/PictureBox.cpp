/*
 * Keeps a picture's frames already blended over the box's background, and paints the current one
 * stretched to fill the whole client area, whatever its proportions. show() replaces every frame
 * and returns to the first one, showFrame() changes which frame is shown, and both only invalidate
 * the window, so the picture is drawn by paint() when the window next paints.
 */
#include "platform/ui/win32/PictureBox.h"

namespace ui::win32 {
namespace {

// StretchDIBits copies colours only, so transparent pixels take the box's background beforehand.
uint32_t over(uint32_t argb, Colour bg)
{
    const uint32_t a = argb >> 24;
    // Blends with rounding: alpha 128 over black turns 255 into (255 × 128 + 127) / 255 = 128. The
    // result's top byte is 0, which BI_RGB ignores.
    auto mix = [a](uint32_t fg, uint32_t back) { return (fg * a + back * (255 - a) + 127) / 255; };
    const uint32_t r = mix((argb >> 16) & 0xFF, bg.r), g = mix((argb >> 8) & 0xFF, bg.g), b = mix(argb & 0xFF, bg.b);
    return r << 16 | g << 8 | b;
}

} // namespace

PictureBox::PictureBox(HWND hwnd, Colour background) : m_hwnd(hwnd), m_background(background) {}

void PictureBox::show(picture::Picture&& picture)
{
    m_frames.clear();   // the old picture goes before the new one is taken in
    for (picture::Frame& f : picture.frames) {
        Frame frame{f.width, f.height, std::move(f.pixels), f.delayMs};
        for (uint32_t& p : frame.pixels)
            p = over(p, m_background);
        m_frames.push_back(std::move(frame));
    }
    m_current = 0;
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

void PictureBox::showFrame(size_t frame)
{
    // A frame out of range, or the one already shown, changes nothing and causes no repaint.
    if (frame >= m_frames.size() || frame == m_current)
        return;
    m_current = frame;
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

void PictureBox::paint(HDC dc, const RECT& client) const
{
    // The background fills the whole client area first, so an empty box shows only its background.
    SetBkColor(dc, RGB(m_background.r, m_background.g, m_background.b));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
    if (m_frames.empty())
        return;
    const Frame& f = m_frames[m_current];
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = f.width;
    info.bmiHeader.biHeight = -f.height;   // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, HALFTONE);
    // Stretching with HALFTONE needs the brush origin set again after the mode is chosen.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, 0, 0, client.right - client.left, client.bottom - client.top, 0, 0, f.width, f.height,
                  f.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

} // namespace ui::win32
