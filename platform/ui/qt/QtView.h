#pragma once
// The toolkit's view on Qt 6 Widgets: widgets for the core's controls, painting what the core computes,
// input turned into the core's entry points, the event loop and the file dialog; GUI thread.

#include "platform/ui/View.h"

#include <QObject>

#include <map>
#include <memory>

class QTimer;
class QWidget;

namespace ui::qt {

class MainWindow;

class QtView final : public QObject, public View {
public:
    QtView();
    ~QtView() override;

    // The widget that shows a control or window; null for none (tests look at pixels and Qt state).
    QWidget* widget(ComponentRef ref) const;

    void createWindow(const WindowDesc& desc, const picture::Frame* icon) override;
    void showWindow(int32_t windowId) override;
    void closeWindow(int32_t windowId) override;
    void destroyWindow(int32_t windowId) override;
    void createControl(ComponentRef ref, const ControlDesc& desc) override;
    void place(ComponentRef ref, Rect rect) override;
    void setVisible(ComponentRef ref, bool visible) override;
    void setEnabled(ComponentRef ref, bool enabled) override;
    void raise(ComponentRef ref) override;
    void stackUnder(ComponentRef ref, ComponentRef sibling) override;
    void setText(ComponentRef ref, std::string_view text) override;
    void repaint(ComponentRef ref) override;
    void appendItem(ComponentRef ref, std::string_view text) override;
    void selectItem(ComponentRef ref, int index) override;
    void setSliderThumb(ComponentRef ref, int position) override;
    void showPicture(ComponentRef ref, picture::Picture&& picture) override;
    void showFrame(ComponentRef ref, size_t frame) override;
    void setTimer(ComponentRef ref, int periodMs) override;
    void setFocus(ComponentRef ref) override;
    std::optional<std::string> openFileDialog(int32_t ownerWindowId, const FileDialogRequest& request) override;
    void processPendingEvents() override;
    void run() override;
    void enableVisualStyle(int scheme) override;

protected:
    // Every key press of the program's windows goes to the core first (Tab, Esc); then each key event
    // in a window, wherever its focus lies, to that window's key tracker.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static uint64_t key(ComponentRef ref);
    // The control or window that `widget` shows, or the nearest one it lies in.
    std::optional<ComponentRef> refOf(QWidget* widget) const;

    std::map<int32_t, MainWindow*> m_windows;
    std::map<uint64_t, QWidget*> m_widgets;
    std::map<QWidget*, ComponentRef> m_refs;
    std::map<uint64_t, std::unique_ptr<QTimer>> m_timers;
};

// The installed view's widget for `ref` (null when none); for tests and benchmarks.
QWidget* widgetOf(ComponentRef ref);

} // namespace ui::qt
