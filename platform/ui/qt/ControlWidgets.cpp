/*
 * Qt widgets that hand mouse releases to the core through input::leftReleased and paint what the
 * core computed. Releases reach a widget only if it accepted the press, which
 * ReleaseReportingWidget does just when its component reports releases. The shape widget paints
 * from input::shapeFace on every paint event.
 */
#include "platform/ui/qt/ControlWidgets.h"

#include "platform/ui/View.h"
#include "platform/ui/qt/KeyCodes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace ui::qt {

bool reportLeftRelease(ComponentRef ref, QMouseEvent* event)
{
    // Any other button returns false, so the caller can ignore the event and let it pass to the
    // parent.
    if (event->button() != Qt::LeftButton)
        return false;
    const QPoint p = event->position().toPoint();
    input::leftReleased(ref, p.x(), p.y(), modifierState(event->modifiers().toInt()));
    return true;
}

ReleaseReportingWidget::ReleaseReportingWidget(QWidget* parent, ComponentRef ref, bool reportsRelease)
    : QWidget(parent), m_ref(ref), m_reportsRelease(reportsRelease)
{
}

void ReleaseReportingWidget::mousePressEvent(QMouseEvent* event)
{
    // Taking the press makes the release come here, as a component that reports releases needs.
    if (m_reportsRelease)
        event->accept();
    else
        event->ignore();
}

void ReleaseReportingWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Ignored when releases are not reported or the button is not the left one, so the parent may
    // handle it.
    if (!m_reportsRelease || !reportLeftRelease(m_ref, event))
        event->ignore();
}

void SidewaysButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The frame is drawn without text; the caption is drawn afterwards, turned.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    painter.setPen(palette().color(QPalette::ButtonText));
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(-90);
    // After the quarter turn width and height swap: a 20 x 80 button gets the box (-40, -10, 80,
    // 20) around the centre.
    const QRectF box(-height() / 2.0, -width() / 2.0, height(), width());
    painter.drawText(box, Qt::AlignCenter, caption);
}

ReleasingSlider::ReleasingSlider(QWidget* parent, ComponentRef ref, bool reportsRelease)
    : QSlider(Qt::Horizontal, parent), m_ref(ref), m_reportsRelease(reportsRelease)
{
}

void ReleasingSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Reported first, then the slider still handles the release itself.
    if (m_reportsRelease)
        reportLeftRelease(m_ref, event);
    QSlider::mouseReleaseEvent(event);
}

ShapeWidget::ShapeWidget(QWidget* parent, ComponentRef ref, bool reportsRelease)
    : ReleaseReportingWidget(parent, ref, reportsRelease)
{
    // Each paint covers the whole rectangle, so Qt need not clear it beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ShapeWidget::paintEvent(QPaintEvent*)
{
    const ShapeFace face = input::shapeFace(ref());
    QPainter painter(this);
    auto colour = [](Colour c) { return QColor(c.r, c.g, c.b); };
    painter.fillRect(rect(), colour(face.background));
    // The outline covers the whole box and the fill area is painted over it, leaving a ring as
    // wide as the outline.
    painter.fillRect(rect(), colour(face.outline));
    painter.fillRect(QRect(face.fillArea.left, face.fillArea.top, face.fillArea.width, face.fillArea.height),
                     colour(face.fill));
}

QSize ItemHeight::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // One pixel above the font's height, whatever the style suggested.
    size.setHeight(option.fontMetrics.height() + 1);
    return size;
}

} // namespace ui::qt
