#pragma once
// The machine's MIDI output devices, numbered 0.. stably for the program's life; owned by the GUI thread.

#include "platform/midi/MidiPort.h"

#include <memory>
#include <string>

namespace midi {

class MidiOutputs {
public:
    virtual ~MidiOutputs() = default;

    virtual int count() const = 0;
    // At most 31 bytes of UTF-8; "" when index is out of range.
    virtual std::string name(int index) const = 0;
    // nullptr when index is out of range or the device cannot be opened now.
    virtual std::unique_ptr<MidiPort> open(int index) = 0;
};

// The system's own MIDI output ports in its order: the ALSA sequencer's, then JACK's on Linux; WinMM's
// devices on Windows (where the system's GS synthesizer is one of them). The list is taken once, here.
[[nodiscard]] std::unique_ptr<MidiOutputs> createSystemPorts();

} // namespace midi
