#pragma once
// The widget that paints a label's face as the toolkit core computes it; GUI thread.

#include "platform/ui/qt/ControlWidgets.h"

namespace ui::qt {

class LabelWidget : public ReleaseReportingWidget {
public:
    LabelWidget(QWidget* parent, ComponentRef ref, bool reportsRelease);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace ui::qt
