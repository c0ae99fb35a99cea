#pragma once
// The machine's WinMM MIDI output devices in the system's own order; owned by the GUI thread.

#include "platform/midi/MidiOutputs.h"

#include <memory>
#include <string>
#include <vector>

namespace midi {

class WinMmOutputs final : public MidiOutputs {
public:
    // Takes the list once (midiOutGetNumDevs, midiOutGetDevCapsW). The MIDI mapper is not a device of
    // its own and is not listed; a device whose capabilities cannot be read keeps its number with an
    // empty name, since numbers are the system's device identifiers.
    [[nodiscard]] static std::unique_ptr<WinMmOutputs> create();

    int count() const override;
    std::string name(int index) const override;
    std::unique_ptr<MidiPort> open(int index) override;

    // The system's text for the last failure (capabilities unreadable, open refused); empty when none.
    [[nodiscard]] const std::string& lastError() const { return m_lastError; }

private:
    WinMmOutputs() = default;

    std::vector<std::string> m_names; // at most 31 bytes of UTF-8 each
    std::string m_lastError;
};

} // namespace midi
