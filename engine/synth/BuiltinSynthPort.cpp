/*
 * Ties one MIDI port to the shared synthesizer: open() attaches it, the destructor detaches it,
 * and send() forwards to post().
 */
#include "engine/synth/BuiltinSynthPort.h"

namespace synth {

std::unique_ptr<BuiltinSynthPort> BuiltinSynthPort::open(std::shared_ptr<BuiltinSynth> synth)
{
    // A refused attach gives no port, so no detach is owed.
    if (!synth->attach())
        return nullptr;
    return std::unique_ptr<BuiltinSynthPort>(new BuiltinSynthPort(std::move(synth)));
}

BuiltinSynthPort::BuiltinSynthPort(std::shared_ptr<BuiltinSynth> synth)
    : m_synth(std::move(synth))
{
}

BuiltinSynthPort::~BuiltinSynthPort()
{
    m_synth->detach();
}

bool BuiltinSynthPort::send(std::uint32_t shortMessage)
{
    return m_synth->post(shortMessage);
}

} // namespace synth
