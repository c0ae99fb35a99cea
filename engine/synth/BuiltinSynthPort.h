#pragma once
// An open port on the built-in synthesizer; owned by the GUI thread. While it is open the synthesizer is mixed.

#include "engine/synth/BuiltinSynth.h"
#include "platform/midi/MidiPort.h"

#include <memory>

namespace synth {

class BuiltinSynthPort final : public midi::MidiPort {
public:
    // Null when the synthesizer cannot be mixed (its output has no room for another source).
    [[nodiscard]] static std::unique_ptr<BuiltinSynthPort> open(std::shared_ptr<BuiltinSynth> synth);
    ~BuiltinSynthPort() override;

    BuiltinSynthPort(const BuiltinSynthPort&) = delete;
    BuiltinSynthPort& operator=(const BuiltinSynthPort&) = delete;

    [[nodiscard]] bool send(std::uint32_t shortMessage) override;

private:
    explicit BuiltinSynthPort(std::shared_ptr<BuiltinSynth> synth);

    std::shared_ptr<BuiltinSynth> m_synth;
};

} // namespace synth
