#pragma once
// An open WinMM MIDI output device (midiOutOpen); owned by the GUI thread. Destroying it closes the device.

#include "platform/midi/MidiPort.h"

#include <memory>
#include <string>

#include <windows.h>
#include <mmsystem.h>

namespace midi {

class WinMmPort final : public MidiPort {
public:
    // Opens device `deviceId` of the system's list; nullptr when it cannot be opened (already taken,
    // gone), with the system's text for the error in `error`.
    [[nodiscard]] static std::unique_ptr<WinMmPort> open(UINT deviceId, std::string& error);

    ~WinMmPort() override;
    WinMmPort(const WinMmPort&) = delete;
    WinMmPort& operator=(const WinMmPort&) = delete;

    [[nodiscard]] bool send(std::uint32_t shortMessage) override;

    // The system's text for the last refused message or failed close; empty when there was none.
    [[nodiscard]] const std::string& lastError() const { return m_lastError; }

private:
    explicit WinMmPort(HMIDIOUT handle) : m_handle(handle) {}

    HMIDIOUT m_handle;
    std::string m_lastError;
};

// The system's text for a WinMM MIDI result code (midiOutGetErrorTextW), as UTF-8.
[[nodiscard]] std::string midiErrorText(MMRESULT result);

} // namespace midi
