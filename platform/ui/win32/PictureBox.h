#pragma once
// What a picture box shows: the decoded frames over the box's background, stretched to the box; the core
// times the animation and says which frame to show. GUI thread.

#include "platform/picture/Picture.h"
#include "platform/ui/FormTypes.h"

#include <windows.h>

#include <vector>

namespace ui::win32 {

class PictureBox {
public:
    PictureBox(HWND hwnd, Colour background);

    // Drops what the box showed and shows the first frame of `picture`, keeping the others.
    void show(picture::Picture&& picture);
    void showFrame(size_t frame);
    void paint(HDC dc, const RECT& client) const;

private:
    struct Frame {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;   // already laid over the background: 0x00RRGGBB
        int delayMs = 0;
    };

    HWND m_hwnd;
    Colour m_background;
    std::vector<Frame> m_frames;
    size_t m_current = 0;
};

} // namespace ui::win32
