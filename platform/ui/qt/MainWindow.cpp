#include "platform/ui/qt/MainWindow.h"

#include "platform/ui/View.h"
#include "platform/ui/qt/WindowHints.h"

#include <QApplication>
#include <QEvent>

namespace ui::qt {

MainWindow::MainWindow(const WindowDesc& desc, ComponentRef ref)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      m_ref(ref),
      m_outerSize(desc.width, desc.height),
      m_keys(this, ref.window)
{
    setWindowTitle(QString::fromStdString(desc.caption));
    setFixedSize(m_outerSize);
    keepFixedFrameHints(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(desc.background.r, desc.background.g, desc.background.b));
    setPalette(palette);
    setAutoFillBackground(true);
    // Clicks give the window the focus, Tab never does: it moves on among the controls.
    setFocusPolicy(Qt::ClickFocus);
    // Letters must arrive as key events, not as composed text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

MainWindow* MainWindow::ownerOf(QWidget* widget)
{
    QWidget* top = widget ? widget->window() : nullptr;
    while (top && top->windowType() == Qt::Popup && top->parentWidget())
        top = top->parentWidget()->window();
    return dynamic_cast<MainWindow*>(top);
}

void MainWindow::fitOuterSize()
{
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize client = m_outerSize - frame;
    if (client != size())
        setFixedSize(client);
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
        fitOuterSize();
    // Another window took the keyboard. A pop-up list of one of the window's own controls is part of
    // the window (platforms that activate pop-ups report that as a deactivation too).
    if (event->type() == QEvent::WindowDeactivate && ownerOf(QApplication::activeWindow()) != this) {
        m_keys.forgetKeysDown();
        input::windowDeactivated(m_ref.window);
    }
    return QWidget::event(event);
}

void MainWindow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    input::windowFocusChanged(m_ref.window, true);
}

void MainWindow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    input::windowFocusChanged(m_ref.window, false);
}

} // namespace ui::qt
