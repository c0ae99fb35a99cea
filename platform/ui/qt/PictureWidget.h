#pragma once
// Draws one frame of a decoded picture stretched to the widget, over the box's background; GUI thread.

#include "platform/picture/Picture.h"
#include "platform/ui/FormTypes.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace ui::qt {

class PictureWidget : public QWidget {
public:
    PictureWidget(QWidget* parent, Colour background);

    // Drops the shown picture, then shows the first frame of the decoded one (empty: the background
    // alone). The frames' pixels are taken over, not copied.
    void show(picture::Picture&& picture);
    void showFrame(size_t frame);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_background;
    std::vector<QImage> m_frames;
    size_t m_current = 0;
};

} // namespace ui::qt
