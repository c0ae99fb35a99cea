#pragma once
// The keyboard's MIDI output devices: the built-in synthesizer, then the system's ports; owned by the GUI thread.

#include "engine/synth/BuiltinSynth.h"
#include "platform/midi/MidiOutputs.h"

#include <memory>
#include <string>

namespace synth {

class KeyboardOutputs final : public midi::MidiOutputs {
public:
    static constexpr const char* kBuiltinName = "Built-in Synthesizer";

    // Device 0 is the built-in synthesizer rendering into `audioOut`, which must outlive the list and every
    // port opened from it; with a null `audioOut` (a machine without sound) or no usable SoundFont it is
    // listed but cannot be opened. Then the system's ports (midi::createSystemPorts()), listed once, here.
    // Starts loading the synthesizer's SoundFont in the background.
    [[nodiscard]] static std::unique_ptr<KeyboardOutputs> create(
        audio::AudioOutput* audioOut, BuiltinSynth::Options synthOptions = {});

    int count() const override;
    std::string name(int index) const override;
    std::unique_ptr<midi::MidiPort> open(int index) override;

    // The synthesizer behind device 0; null when there is no audio output or no SoundFont.
    std::shared_ptr<BuiltinSynth> builtinSynth() const { return m_synth; }

private:
    KeyboardOutputs() = default;

    std::shared_ptr<BuiltinSynth> m_synth;
    std::unique_ptr<midi::MidiOutputs> m_ports;
};

} // namespace synth
