/*
 * Lists the built-in synthesizer as device 0 and the system's ports after it, so every other index
 * is passed on to the port list less one.
 */
#include "engine/synth/KeyboardOutputs.h"

#include "engine/synth/BuiltinSynthPort.h"

namespace synth {

std::unique_ptr<KeyboardOutputs> KeyboardOutputs::create(audio::AudioOutput* audioOut, BuiltinSynth::Options synthOptions)
{
    std::unique_ptr<KeyboardOutputs> outputs(new KeyboardOutputs);
    if (audioOut)
        outputs->m_synth = BuiltinSynth::create(*audioOut, std::move(synthOptions));
    outputs->m_ports = midi::createSystemPorts();
    return outputs;
}

int KeyboardOutputs::count() const
{
    return 1 + m_ports->count();
}

std::string KeyboardOutputs::name(int index) const
{
    if (index == 0)
        return kBuiltinName;
    return m_ports->name(index - 1);
}

std::unique_ptr<midi::MidiPort> KeyboardOutputs::open(int index)
{
    if (index != 0)
        return m_ports->open(index - 1);
    // Device 0 keeps its name in the list even when it cannot be opened: without audio output, or
    // once the synth's loading has failed, it opens as null.
    if (!m_synth || m_synth->state() == BuiltinSynth::State::Failed)
        return nullptr;
    return BuiltinSynthPort::open(m_synth);
}

} // namespace synth
