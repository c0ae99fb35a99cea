#include "engine/synth/PresetPins.h"

#include <algorithm>

namespace synth {

long long PresetPins::lastVoice(int channel, std::span<const Voice> voices)
{
    long long last = -1;
    for (const Voice& voice : voices) {
        m_highestVoiceId = std::max(m_highestVoiceId, voice.id);
        if (voice.channel == channel)
            last = std::max(last, voice.id);
    }
    return last;
}

void PresetPins::changed(int channel, std::optional<Preset> before, std::optional<Preset> after, long long lastVoiceBefore)
{
    if (before == after)
        return; // the same preset again: its voices go on belonging to it
    const auto c = static_cast<std::size_t>(channel);
    // The voices the old preset started are those between its selection and now.
    if (before && lastVoiceBefore > m_selectedAfter[c])
        m_retired.push_back({*before, channel, m_selectedAfter[c], lastVoiceBefore});
    // Voices started from now on have higher numbers than any sounding now or seen before.
    m_selectedAfter[c] = m_highestVoiceId;
}

std::optional<PresetSet> PresetPins::keep(std::span<const Voice> voices, int active, const Selected& selected)
{
    std::erase_if(m_retired, [&](const Retired& r) {
        return std::none_of(voices.begin(), voices.end(), [&](const Voice& v) {
            return v.channel == r.channel && v.id > r.firstVoiceAfter && v.id <= r.lastVoice;
        });
    });
    if (active > static_cast<int>(voices.size()))
        return std::nullopt;
    PresetSet keep;
    keep.set(Preset{0, 0}, true);
    if (m_drumsSetUp)
        keep.set(Preset{kDrumBank, 0}, true);
    for (const std::optional<Preset>& preset : selected) {
        if (preset)
            keep.set(*preset, true);
    }
    for (const Retired& r : m_retired)
        keep.set(r.preset, true);
    return keep;
}

} // namespace synth
