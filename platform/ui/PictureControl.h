#pragma once
// A picture box: keeps the bytes written to it and has the view show the picture they hold; GUI thread.

#include "platform/ui/Animation.h"
#include "platform/ui/Control.h"

namespace ui {

class PictureControl : public Control {
public:
    using Control::Control;

    std::vector<uint8_t> readBytes(int property) const override;
    void writeBytes(int property, const std::vector<uint8_t>& bytes) override;

    // Frames of the shown picture (0 when empty); for tests and diagnostics.
    int frameCount() const { return m_frameCount; }
    // The box's animation timer ran out: the next frame, or the end.
    void tick();

private:
    std::vector<uint8_t> m_bytes;
    int m_frameCount = 0;
    Animation m_animation;
};

} // namespace ui
