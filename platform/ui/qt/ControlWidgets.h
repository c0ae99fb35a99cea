#pragma once
// The small Qt widgets behind buttons, sliders, shape boxes and list items, each reporting its input to
// the toolkit core; GUI thread.

#include "platform/ui/FormTypes.h"

#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>

class QMouseEvent;

namespace ui::qt {

// Hands a left-button release to the core; false when the event is not a left-button release.
bool reportLeftRelease(ComponentRef ref, QMouseEvent* event);

// The vertical-writing face draws full-width characters turned a quarter to the left when the text
// runs horizontally: a triangle pointing up shows pointing left, two bars stand upright.
class SidewaysButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A trackbar whose release reaches the core before the trackbar handles it.
class ReleasingSlider : public QSlider {
public:
    ReleasingSlider(QWidget* parent, ComponentRef ref, bool reportsRelease);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ComponentRef m_ref;
    bool m_reportsRelease;
};

// Paints the shape box's face as the core computes it.
class ShapeWidget : public QWidget {
public:
    ShapeWidget(QWidget* parent, ComponentRef ref, bool reportsRelease);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ComponentRef m_ref;
    bool m_reportsRelease;
};

// Items one pixel taller than the font.
class ItemHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace ui::qt
