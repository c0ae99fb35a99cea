#pragma once
// The program's top-level window on Qt: fixed size, and the window's own key transitions (automatic
// repeats filtered out) reported to the toolkit core; GUI thread.

#include "platform/ui/FormTypes.h"

#include <QWidget>

#include <map>
#include <set>

namespace ui::qt {

class MainWindow : public QWidget {
public:
    MainWindow(const WindowDesc& desc, ComponentRef ref);

    ComponentRef ref() const { return m_ref; }
    // Makes the outer size, frame included, the described one once the frame is known.
    void fitOuterSize();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A release that may still turn out to be half of an automatic repeat's release-and-press pair.
    struct PendingRelease {
        int modifiers = 0;
        unsigned long timestamp = 0;
        unsigned serial = 0;
    };
    void settleRelease(int virtualKey, unsigned serial);

    ComponentRef m_ref;
    QSize m_outerSize;
    // Virtual-key codes whose key-down the core has had and whose key-up it has not.
    std::set<int> m_keysDown;
    std::map<int, PendingRelease> m_pendingReleases;
    // The timestamp of each key's last release that reached the core.
    std::map<int, unsigned long> m_lastReleases;
    unsigned m_releaseSerial = 0;
};

} // namespace ui::qt
