/*
 * Lists the WinMM MIDI output devices once, at creation, and opens them by position. A device's
 * index in m_names is also its system device identifier, so open passes the index straight to
 * WinMmPort::open. Failures while reading capabilities or opening a device write the system's text
 * into the one m_lastError, each replacing the one before.
 */
#include "platform/midi/winmm/WinMmOutputs.h"

#include "platform/midi/winmm/WinMmPort.h"
#include "platform/text/Utf8.h"
#include "platform/text/win32/WideText.h"

namespace midi {

namespace {
constexpr std::size_t kMaxNameBytes = 31;
}

std::unique_ptr<WinMmOutputs> WinMmOutputs::create()
{
    std::unique_ptr<WinMmOutputs> outputs(new WinMmOutputs);
    const UINT count = midiOutGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        MIDIOUTCAPSW caps = {};
        const MMRESULT result = midiOutGetDevCapsW(id, &caps, sizeof caps);
        if (result != MMSYSERR_NOERROR) {
            outputs->m_lastError = midiErrorText(result);
            // An unreadable device still takes a slot, with an empty name, so every later index
            // still equals its device identifier.
            outputs->m_names.emplace_back();
            continue;
        }
        // Makes sure the name ends inside the buffer, even if the system filled the buffer to its
        // very end.
        caps.szPname[MAXPNAMELEN - 1] = L'\0';
        outputs->m_names.push_back(text::truncateUtf8(text::fromWide(caps.szPname), kMaxNameBytes));
    }
    return outputs;
}

int WinMmOutputs::count() const
{
    return static_cast<int>(m_names.size());
}

std::string WinMmOutputs::name(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_names[static_cast<std::size_t>(index)];
}

std::unique_ptr<MidiPort> WinMmOutputs::open(int index)
{
    // An index out of range gives nullptr and leaves m_lastError as it was.
    if (index < 0 || index >= count())
        return nullptr;
    return WinMmPort::open(static_cast<UINT>(index), m_lastError);
}

std::unique_ptr<MidiOutputs> createSystemPorts()
{
    return WinMmOutputs::create();
}

} // namespace midi
