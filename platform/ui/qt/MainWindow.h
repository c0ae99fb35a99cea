#pragma once
// The program's top-level window on Qt: fixed size, its key transitions and where its focus lies
// reported to the toolkit core; GUI thread.

#include "platform/ui/FormTypes.h"
#include "platform/ui/qt/KeyTracker.h"

#include <QWidget>

namespace ui::qt {

class MainWindow : public QWidget {
public:
    MainWindow(const WindowDesc& desc, ComponentRef ref);

    ComponentRef ref() const { return m_ref; }
    // The program's window that `widget` lies in, a control's pop-up list counting as part of the
    // window the control lies in; null for none (another window, such as the file dialog).
    static MainWindow* ownerOf(QWidget* widget);
    // Makes the outer size, frame included, the described one once the frame is known.
    void fitOuterSize();

    // The key events of the window and of everything in it, the pop-up lists of its controls included.
    KeyTracker& keys() { return m_keys; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    ComponentRef m_ref;
    QSize m_outerSize;
    KeyTracker m_keys;
};

} // namespace ui::qt
