#pragma once
// The widget that paints a label's face as the toolkit core computes it; GUI thread.

#include "platform/ui/FormTypes.h"

#include <QWidget>

namespace ui::qt {

class LabelWidget : public QWidget {
public:
    LabelWidget(QWidget* parent, ComponentRef ref, bool reportsRelease);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ComponentRef m_ref;
    bool m_reportsRelease;
};

} // namespace ui::qt
