#pragma once
// The small Qt widgets behind buttons, sliders, shape boxes and list items, each reporting its input to
// the toolkit core; GUI thread.

#include "platform/ui/FormTypes.h"

#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QWidget>

class QMouseEvent;

namespace ui::qt {

// Hands a left-button release to the core; false when the event is not a left-button release.
bool reportLeftRelease(ComponentRef ref, QMouseEvent* event);

// A plain widget of a component that may report left-button releases to the core (labels, shape
// boxes). It takes the press only when it reports them, so that the release comes back to it; otherwise
// clicks pass on to the widget beneath.
class ReleaseReportingWidget : public QWidget {
public:
    ReleaseReportingWidget(QWidget* parent, ComponentRef ref, bool reportsRelease);

protected:
    ComponentRef ref() const { return m_ref; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ComponentRef m_ref;
    bool m_reportsRelease;
};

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
class ShapeWidget : public ReleaseReportingWidget {
public:
    ShapeWidget(QWidget* parent, ComponentRef ref, bool reportsRelease);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Items one pixel taller than the font.
class ItemHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace ui::qt
