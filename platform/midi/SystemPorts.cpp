/*
 * Takes the ALSA sequencer's output ports, then JACK's, once at creation. Each is kept with a
 * display name cut to 31 bytes of UTF-8 and the full system name used to open it. Since the list
 * never changes afterwards, an index keeps naming the same port.
 */
#include "platform/midi/SystemPorts.h"

#include "platform/text/Utf8.h"

namespace midi {

namespace {
constexpr std::size_t kMaxNameBytes = 31;
}

std::unique_ptr<SystemPorts> SystemPorts::create()
{
    std::unique_ptr<SystemPorts> ports(new SystemPorts);
    for (RtMidiPort::Api api : {RtMidiPort::Api::Alsa, RtMidiPort::Api::Jack}) {
        for (std::string& systemName : RtMidiPort::listPorts(api))
            ports->m_ports.push_back({text::truncateUtf8(systemName, kMaxNameBytes), std::move(systemName), api});
    }
    return ports;
}

int SystemPorts::count() const
{
    return static_cast<int>(m_ports.size());
}

std::string SystemPorts::name(int index) const
{
    // Negative indices and those from count() upwards give an empty name.
    if (index < 0 || index >= count())
        return {};
    return m_ports[static_cast<std::size_t>(index)].name;
}

std::unique_ptr<MidiPort> SystemPorts::open(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    const Port& port = m_ports[static_cast<std::size_t>(index)];
    // Each call opens the port anew from its API and full system name.
    return RtMidiPort::open(port.api, port.systemName);
}

std::unique_ptr<MidiOutputs> createSystemPorts()
{
    return SystemPorts::create();
}

} // namespace midi
