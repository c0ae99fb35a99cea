#pragma once
// The key transitions of one window, its controls and their pop-up lists turned into the core's one
// down per press and one up per release, automatic repeats filtered out; GUI thread.

#include <cstdint>
#include <map>
#include <set>

class QObject;

namespace ui::qt {

class KeyTracker {
public:
    // `context` owns the timers that settle releases; the core hears of `windowId`.
    KeyTracker(QObject* context, int32_t windowId);

    // A key event as the window system reported it; `autoRepeat` is Qt's repeat flag.
    void pressed(int virtualKey, int modifiers, unsigned long timestamp, bool autoRepeat);
    void released(int virtualKey, int modifiers, unsigned long timestamp, bool autoRepeat);
    // Another window has the keyboard now: what happens to the keys down is no longer seen here.
    void forgetKeysDown();

private:
    // A release that may still turn out to be half of an automatic repeat's release-and-press pair.
    struct PendingRelease {
        int modifiers = 0;
        unsigned long timestamp = 0;
        unsigned serial = 0;
    };
    void settleRelease(int virtualKey, unsigned serial);

    QObject* m_context;
    int32_t m_windowId;
    // Virtual-key codes that are down as far as this window has seen.
    std::set<int> m_keysDown;
    std::map<int, PendingRelease> m_pendingReleases;
    // The timestamp of each key's last release: a settled one, or one of a key not known to be down.
    std::map<int, unsigned long> m_lastReleases;
    unsigned m_releaseSerial = 0;
};

} // namespace ui::qt
