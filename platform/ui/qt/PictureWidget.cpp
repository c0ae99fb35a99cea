/*
 * Holds every frame of a decoded picture as a QImage that wraps the frame's own pixel buffer, and
 * paints the current frame stretched over the widget after filling the background. show replaces
 * all the frames and goes back to the first one; showFrame only changes the index.
 */
#include "platform/ui/qt/PictureWidget.h"

#include <QPainter>

namespace ui::qt {

PictureWidget::PictureWidget(QWidget* parent, Colour background)
    : QWidget(parent), m_background(background.r, background.g, background.b)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::show(picture::Picture&& picture)
{
    m_frames.clear();   // the old picture goes before the new one is taken in
    for (picture::Frame& f : picture.frames) {
        // The buffer moves to the heap so it outlives the Picture. The image's cleanup function
        // deletes it when the last copy of that image goes, and each row is width × 4 bytes.
        auto* pixels = new std::vector<uint32_t>(std::move(f.pixels));
        m_frames.emplace_back(reinterpret_cast<uchar*>(pixels->data()), f.width, f.height,
                              static_cast<qsizetype>(f.width) * 4, QImage::Format_ARGB32,
                              [](void* held) { delete static_cast<std::vector<uint32_t>*>(held); }, pixels);
    }
    m_current = 0;
    update();
}

void PictureWidget::showFrame(size_t frame)
{
    // An index out of range, or the one already shown, changes nothing and asks for no repaint.
    if (frame < m_frames.size() && frame != m_current) {
        m_current = frame;
        update();
    }
}

void PictureWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);   // the whole box when empty, under transparent pixels otherwise
    if (m_frames.empty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_frames[m_current]);
}

} // namespace ui::qt
