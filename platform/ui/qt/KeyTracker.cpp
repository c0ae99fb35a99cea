#include "platform/ui/qt/KeyTracker.h"

#include "platform/ui/View.h"

#include <QTimer>

namespace ui::qt {
namespace {

// How long a release waits for the press that would make it an automatic repeat. X11 sends the two
// together, but they may reach the program in separate reads. A key-up only changes a key's look, so
// the wait is not heard; a real new press of the key settles the release at once.
constexpr int kRepeatWaitMs = 30;

// The release and the press of one X11 repeat carry the same timestamp; 0 (events made by the program
// itself) matches nothing.
bool sameMoment(unsigned long a, unsigned long b) { return a != 0 && a == b; }

} // namespace

KeyTracker::KeyTracker(QObject* context, int32_t windowId) : m_context(context), m_windowId(windowId) {}

// The core hears only real transitions: a key-down when a key goes down, a key-up when it comes up.
// X11 reports an automatic repeat as a release followed by a press with the same timestamp, and Qt's
// repeat flag misses some of them, so a release is held back until it is clear that no such press
// follows. Both sides are keyed by virtual-key code, which is what the handlers tell keys apart by.
void KeyTracker::pressed(int virtualKey, int modifiers, unsigned long timestamp, bool autoRepeat)
{
    const auto pending = m_pendingReleases.find(virtualKey);
    if (pending != m_pendingReleases.end()) {
        if (autoRepeat || sameMoment(timestamp, pending->second.timestamp)) {
            m_pendingReleases.erase(pending);
            return;
        }
        settleRelease(virtualKey, pending->second.serial);
    }
    if (!m_keysDown.insert(virtualKey).second)
        return;
    // A repeat of a key that went down while another window had the keyboard, or a repeat's press that
    // came only after its release had been taken as real (a busy program): the key is down, but this
    // is not the moment it was pressed, so it does not sound.
    const auto released = m_lastReleases.find(virtualKey);
    if (autoRepeat || (released != m_lastReleases.end() && sameMoment(timestamp, released->second)))
        return;
    input::windowKeyDown(m_windowId, virtualKey, modifiers);
}

void KeyTracker::released(int virtualKey, int modifiers, unsigned long timestamp, bool autoRepeat)
{
    if (!m_keysDown.count(virtualKey)) {
        // The key went down while another window had the keyboard; if this is a repeat's release, its
        // press follows with the same timestamp.
        m_lastReleases[virtualKey] = timestamp;
        return;
    }
    if (autoRepeat)
        return;
    const unsigned serial = ++m_releaseSerial;
    m_pendingReleases[virtualKey] = {modifiers, timestamp, serial};
    QTimer::singleShot(kRepeatWaitMs, m_context, [this, virtualKey, serial] { settleRelease(virtualKey, serial); });
}

void KeyTracker::settleRelease(int virtualKey, unsigned serial)
{
    const auto pending = m_pendingReleases.find(virtualKey);
    if (pending == m_pendingReleases.end() || pending->second.serial != serial)
        return;
    const int modifiers = pending->second.modifiers;
    m_lastReleases[virtualKey] = pending->second.timestamp;
    m_pendingReleases.erase(pending);
    m_keysDown.erase(virtualKey);
    input::windowKeyUp(m_windowId, virtualKey, modifiers);
}

void KeyTracker::forgetKeysDown()
{
    m_keysDown.clear();
    m_pendingReleases.clear();
}

} // namespace ui::qt
