/*
 * Stores a picture box's bytes and has the view show the decoded picture. Animation runs on the
 * box's own timer: writeBytes arms it, and each tick shows the next frame and re-arms it until the
 * animation ends.
 */
#include "platform/ui/PictureControl.h"

#include "platform/picture/Picture.h"
#include "platform/ui/Ui.h"
#include "platform/ui/View.h"

namespace ui {

std::vector<uint8_t> PictureControl::readBytes(int property) const
{
    if (property != picBox::Picture)
        return Control::readBytes(property);
    return m_bytes;
}

void PictureControl::writeBytes(int property, const std::vector<uint8_t>& bytes)
{
    if (property != picBox::Picture) {
        Control::writeBytes(property, bytes);
        return;
    }
    // The old picture goes first, so that it and the new one are never held at once.
    if (m_animation.running())
        view().setTimer(ref(), 0);
    m_animation = {};
    view().showPicture(ref(), picture::Picture{});
    m_frameCount = 0;
    m_bytes = bytes;
    // Writing no bytes leaves the box cleared, with 0 frames and no timer.
    if (m_bytes.empty())
        return;
    const Rect box = place();
    // The picture is decoded for the box's current size.
    picture::Picture decoded = picture::decode(m_bytes, box.width, box.height);
    m_frameCount = static_cast<int>(decoded.frames.size());
    // With animate off, m_animation stays empty and no timer starts, though frameCount still
    // counts every decoded frame.
    if (m_desc.animate) {
        std::vector<int> delays;
        for (const picture::Frame& f : decoded.frames)
            delays.push_back(f.delayMs);
        m_animation = Animation(std::move(delays), decoded.loopCount);
    }
    view().showPicture(ref(), std::move(decoded));
    if (m_animation.running())
        view().setTimer(ref(), m_animation.delayMs());
}

void PictureControl::tick()
{
    // When advance reports the end, a period of 0 stops the timer and no further frame is shown.
    if (!m_animation.advance()) {
        view().setTimer(ref(), 0);
        return;
    }
    view().showFrame(ref(), m_animation.frame());
    view().setTimer(ref(), m_animation.delayMs());
}

} // namespace ui
