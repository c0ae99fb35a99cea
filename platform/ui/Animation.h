#pragma once
// Which frame of an animated picture shows and for how long: the picture box's clock; pure, GUI thread.

#include <cstddef>
#include <vector>

namespace ui {

class Animation {
public:
    Animation() = default;
    // One delay per frame; `loopCount` passes through the frames, 0 for forever. Fewer than two frames
    // do not animate.
    Animation(std::vector<int> delaysMs, int loopCount);

    bool running() const { return m_running; }
    size_t frame() const { return m_current; }
    // How long the current frame shows; very short delays are stretched, as browsers do.
    int delayMs() const;
    // On to the next frame, round again while passes are left; false once the animation has ended,
    // which it does on its last frame.
    bool advance();

private:
    std::vector<int> m_delays;
    size_t m_current = 0;
    int m_loopsLeft = 0;   // passes after the current one; < 0: forever
    bool m_running = false;
};

} // namespace ui
