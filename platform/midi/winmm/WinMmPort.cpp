#include "platform/midi/winmm/WinMmPort.h"

#include "platform/midi/ShortMessage.h"
#include "platform/text/win32/WideText.h"

namespace midi {

std::string midiErrorText(MMRESULT result)
{
    wchar_t text[MAXERRORLENGTH] = {};
    if (midiOutGetErrorTextW(result, text, MAXERRORLENGTH) != MMSYSERR_NOERROR)
        return "MIDI error " + std::to_string(result);
    return text::fromWide(text);
}

std::unique_ptr<WinMmPort> WinMmPort::open(UINT deviceId, std::string& error)
{
    HMIDIOUT handle = nullptr;
    const MMRESULT result = midiOutOpen(&handle, deviceId, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        error = midiErrorText(result);
        return nullptr;
    }
    return std::unique_ptr<WinMmPort>(new WinMmPort(handle));
}

WinMmPort::~WinMmPort()
{
    // Only short messages go out, so no buffer can still be playing and the close cannot be refused
    // for that reason; no reset first, which would send Note Offs the program never sends.
    midiOutClose(m_handle);
}

bool WinMmPort::send(std::uint32_t shortMessage)
{
    // The system takes the same packing (status | d1 << 8 | d2 << 16) and reads as many bytes as the
    // status calls for; a malformed message is refused here as on every other platform.
    if (shortMessageLength(shortMessage) == 0)
        return false;
    const MMRESULT result = midiOutShortMsg(m_handle, shortMessage);
    if (result != MMSYSERR_NOERROR) {
        m_lastError = midiErrorText(result);
        return false;
    }
    return true;
}

} // namespace midi
