#include "platform/ui/qt/PictureWidget.h"

#include <QPainter>

#include <algorithm>

namespace ui::qt {

PictureWidget::PictureWidget(QWidget* parent, Colour background, bool animate)
    : QWidget(parent), m_background(background.r, background.g, background.b), m_animate(animate)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { advance(); });
}

void PictureWidget::show(picture::Picture&& picture)
{
    m_timer.stop();
    m_frames.clear();   // the old picture goes before the new one is taken in
    for (picture::Frame& f : picture.frames) {
        auto* pixels = new std::vector<uint32_t>(std::move(f.pixels));
        QImage image(reinterpret_cast<uchar*>(pixels->data()), f.width, f.height,
                     static_cast<qsizetype>(f.width) * 4, QImage::Format_ARGB32,
                     [](void* held) { delete static_cast<std::vector<uint32_t>*>(held); }, pixels);
        m_frames.push_back({std::move(image), f.delayMs});
    }
    const int loopCount = picture.loopCount;
    m_current = 0;
    m_loopsLeft = loopCount == 0 ? -1 : loopCount - 1;   // passes after the first
    if (m_animate && m_frames.size() > 1)
        m_timer.start(std::max(m_frames.front().delayMs, 20));
    update();
}

void PictureWidget::advance()
{
    if (m_frames.size() < 2)
        return;
    if (++m_current == m_frames.size()) {
        if (m_loopsLeft == 0) {
            m_current = m_frames.size() - 1;   // the animation ends on its last frame
            return;
        }
        if (m_loopsLeft > 0)
            --m_loopsLeft;
        m_current = 0;
    }
    m_timer.start(std::max(m_frames[m_current].delayMs, 20));
    update();
}

void PictureWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_frames.empty()) {
        painter.fillRect(rect(), m_background);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), m_background);   // under transparent pixels
    painter.drawImage(rect(), m_frames[m_current].image);
}

} // namespace ui::qt
