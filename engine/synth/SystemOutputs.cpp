/*
 * Lists this machine's MIDI outputs once at creation, the built-in synthesizer first and then the
 * ALSA and JACK ports, and opens one by its position in that list. The built-in entry is listed
 * even without an audio output; opening it then gives null.
 */
#include "engine/synth/SystemOutputs.h"

#include "engine/synth/BuiltinSynthPort.h"
#include "platform/text/Utf8.h"

namespace synth {

namespace {
constexpr std::size_t kMaxNameBytes = 31;
}

std::unique_ptr<SystemOutputs> SystemOutputs::create(audio::AudioOutput* audioOut, BuiltinSynth::Options synthOptions)
{
    std::unique_ptr<SystemOutputs> outputs(new SystemOutputs);
    if (audioOut)
        outputs->m_synth = BuiltinSynth::create(*audioOut, std::move(synthOptions));
    outputs->m_devices.push_back({kBuiltinName, kBuiltinName, true});
    for (midi::RtMidiPort::Api api : {midi::RtMidiPort::Api::Alsa, midi::RtMidiPort::Api::Jack}) {
        // Braced initialization runs left to right, so the name is cut to 31 bytes of UTF-8 before
        // the full system name is moved into the entry for finding the port again.
        for (std::string& systemName : midi::RtMidiPort::listPorts(api))
            outputs->m_devices.push_back({text::truncateUtf8(systemName, kMaxNameBytes), std::move(systemName), false, api});
    }
    return outputs;
}

int SystemOutputs::count() const
{
    return static_cast<int>(m_devices.size());
}

std::string SystemOutputs::name(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_devices[static_cast<std::size_t>(index)].name;
}

std::unique_ptr<midi::MidiPort> SystemOutputs::open(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    const Device& device = m_devices[static_cast<std::size_t>(index)];
    if (device.builtin) {
        // A synth still loading can be opened; only a failed load refuses.
        if (!m_synth || m_synth->state() == BuiltinSynth::State::Failed)
            return nullptr;
        return BuiltinSynthPort::open(m_synth);
    }
    return midi::RtMidiPort::open(device.api, device.systemName);
}

} // namespace synth

std::unique_ptr<midi::MidiOutputs> midi::createSystemOutputs(audio::AudioOutput* audioOut)
{
    return synth::SystemOutputs::create(audioOut);
}
