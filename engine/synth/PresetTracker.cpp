/*
 * Keeps each MIDI channel's selected bank and drum flag under the rules of the current BankStyle.
 * controller() and sysex() update that state, and sysex() returns to the defaults on a reset
 * message. programChange() turns the state into the Request the synth resolves.
 */
#include "engine/synth/PresetTracker.h"

namespace synth {

void PresetTracker::reset(BankStyle style) noexcept
{
    m_style = style;
    for (int channel = 0; channel < 16; ++channel) {
        m_bank[channel] = 0;
        m_drum[channel] = channel == kDrumChannel;
    }
}

void PresetTracker::controller(int channel, int number, int value) noexcept
{
    if (channel < 0 || channel > 15)
        return;
    if (number == 0) {
        // XG uses controller 0 only for the drum switch (120 and above) and leaves the bank alone.
        // GS takes it as the bank unless the channel is a drum part. Any other style ignores it.
        if (m_style == BankStyle::Xg)
            m_drum[channel] = value >= 120;
        else if (m_style == BankStyle::Gs && !m_drum[channel])
            m_bank[channel] = value;
    } else if (number == 32 && m_style == BankStyle::Xg) {
        m_bank[channel] = value;
    }
}

int PresetTracker::sysex(std::span<const std::uint8_t> body) noexcept
{
    const SysEx s = classifySysEx(body, m_style);
    switch (s.kind) {
    case SysEx::Kind::Reset:
        reset(s.style);
        break;
    case SysEx::Kind::RhythmPart:
        m_drum[s.channel] = s.drum;
        return s.channel;
    case SysEx::Kind::Other:
        break;
    }
    return -1;
}

PresetTracker::Request PresetTracker::programChange(int channel, int program) const noexcept
{
    if (channel < 0 || channel > 15)
        return {};
    // A drum channel reports kDrumBank whatever bank was selected. For example, a GS drum part
    // with a stored bank of 8 gives {kDrumBank, program, true}.
    return {m_drum[channel] ? kDrumBank : m_bank[channel], program, m_drum[channel]};
}

} // namespace synth
