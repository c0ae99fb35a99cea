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
    view().showPicture(ref(), picture::Picture{});
    m_frameCount = 0;
    m_bytes = bytes;
    if (m_bytes.empty())
        return;
    const Rect box = place();
    picture::Picture decoded = picture::decode(m_bytes, box.width, box.height);
    m_frameCount = static_cast<int>(decoded.frames.size());
    view().showPicture(ref(), std::move(decoded));
}

} // namespace ui
