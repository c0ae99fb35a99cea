/*
 * Paints a label from the face the toolkit core computes, asked anew on every paint through
 * input::labelFace, so nothing is cached here. The paint runs in three layers: one colour per
 * pixel row inside the inner box, then the caption lines laid out with Qt's text layout and
 * clipped to that box, then a one-pixel black border when the face asks for one.
 */
#include "platform/ui/qt/LabelWidget.h"

#include "platform/ui/View.h"

#include <QPainter>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace ui::qt {
namespace {

QColor toQColor(Colour c) { return QColor(c.r, c.g, c.b); }

QRect toQRect(Rect r) { return QRect(r.left, r.top, r.width, r.height); }

// The font's pixel height, which is how far the core's caption lines advance.
int lineAdvance(const QFont& font)
{
    // pixelSize() is -1 when the font was sized in points, so the font metrics' height stands in
    // then.
    return font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
}

// Each string in face.lines is a paragraph that may wrap into several lines. Every line, and every
// empty paragraph, moves the next one down by one advance. For example, with a 12-pixel font and a
// first paragraph that wraps in two, the lines sit at 0, 12 and 24 below the origin.
void drawCaption(QPainter& painter, const QFont& font, const LabelFace& face)
{
    if (face.lines.empty())
        return;
    const QRect inner = toQRect(face.inner);
    painter.save();
    painter.setClipRect(inner);
    painter.setPen(toQColor(face.textColour));
    painter.setFont(font);

    Qt::Alignment hAlign = Qt::AlignLeft;
    if (face.hAlign == HAlign::Centre)
        hAlign = Qt::AlignHCenter;
    else if (face.hAlign == HAlign::Right)
        hAlign = Qt::AlignRight;
    QTextOption option(hAlign);
    // WrapAtWordBoundaryOrAnywhere also breaks a single word wider than the box; with wrap off,
    // lines run past the box and the clip cuts them.
    option.setWrapMode(face.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);

    const int advance = lineAdvance(font);
    int lineCount = 0;
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    for (const std::string& paragraph : face.lines) {
        auto layout = std::make_unique<QTextLayout>(QString::fromStdString(paragraph), font);
        layout->setTextOption(option);
        layout->beginLayout();
        bool any = false;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(inner.width());
            // Positions are relative to the layout, so one shared origin places the whole block at
            // draw time.
            line.setPosition(QPointF(0, lineCount * advance));
            ++lineCount;
            any = true;
        }
        layout->endLayout();
        if (!any)
            ++lineCount;   // an empty paragraph still takes its line
        layouts.push_back(std::move(layout));
    }
    const QPointF origin(inner.x(), captionTop(face, advance));
    for (const auto& layout : layouts)
        layout->draw(&painter, origin);
    painter.restore();
}

} // namespace

LabelWidget::LabelWidget(QWidget* parent, ComponentRef ref, bool reportsRelease)
    : ReleaseReportingWidget(parent, ref, reportsRelease)
{
    // Qt does not erase the widget before each paint; the paint event draws over what is there.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LabelWidget::paintEvent(QPaintEvent*)
{
    const LabelFace face = input::labelFace(ref());
    QPainter painter(this);
    const QRect inner = toQRect(face.inner);
    // Stops at whichever ends first, the inner box's height or the core's list of row colours.
    for (int y = 0; y < inner.height() && y < static_cast<int>(face.rows.size()); ++y)
        painter.fillRect(inner.x(), inner.y() + y, inner.width(), 1, toQColor(face.rows[static_cast<size_t>(y)]));
    drawCaption(painter, font(), face);
    if (face.border) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // Shrunk by one pixel on the right and bottom, since a one-pixel pen drawn around rect()
        // would put those edges just outside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace ui::qt
