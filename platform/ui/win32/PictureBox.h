#pragma once
// What a picture box shows: the decoded frames over the box's background, stretched to the box, and
// the animation's place; GUI thread.

#include "platform/picture/Picture.h"
#include "platform/ui/FormTypes.h"

#include <windows.h>

#include <vector>

namespace ui::win32 {

class PictureBox {
public:
    PictureBox(HWND hwnd, Colour background, bool animate);

    // Drops what the box showed and shows `picture`, starting its animation when the box animates.
    void show(picture::Picture&& picture);
    // The animation timer fired: the next frame.
    void advance();
    void paint(HDC dc, const RECT& client) const;

private:
    struct Frame {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;   // already laid over the background: 0x00RRGGBB
        int delayMs = 0;
    };

    void startTimer();

    HWND m_hwnd;
    Colour m_background;
    bool m_animate;
    std::vector<Frame> m_frames;
    size_t m_current = 0;
    int m_loopsLeft = 0;   // -1: forever
};

} // namespace ui::win32
