#pragma once
// The system's MIDI output ports on Linux: the ALSA sequencer's, then JACK's; owned by the GUI thread.

#include "platform/midi/MidiOutputs.h"
#include "platform/midi/RtMidiPort.h"

#include <memory>
#include <string>
#include <vector>

namespace midi {

class SystemPorts final : public MidiOutputs {
public:
    // Takes the list of ports once, here.
    [[nodiscard]] static std::unique_ptr<SystemPorts> create();

    int count() const override;
    std::string name(int index) const override;
    std::unique_ptr<MidiPort> open(int index) override;

private:
    struct Port {
        std::string name;       // as shown: at most 31 bytes
        std::string systemName; // as the system spells it, to find the port again
        RtMidiPort::Api api = RtMidiPort::Api::Alsa;
    };

    SystemPorts() = default;

    std::vector<Port> m_ports;
};

} // namespace midi
