#pragma once
// Which presets the keyboard's synthesizer keeps pinned, keyed on voices; owned by whoever holds the synth.

#include "engine/synth/Preset.h"
#include "engine/synth/PresetSet.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace synth {

// Kept: the preset selected on each channel, the defaults that a reset selects (the first program, and the
// drum kit once something has played on drums), and a preset that a program change left for as long as
// voices it started may still sound. Plain bookkeeping over what the synth reports (its voices, each
// channel's preset), so that it is tested without a synth.
class PresetPins {
public:
    // A voice as FluidSynth lists it: its channel and its number (FluidSynth numbers notes in the order
    // they start).
    struct Voice {
        int channel = 0;
        long long id = 0;
    };
    using Selected = std::array<std::optional<Preset>, 16>;

    PresetPins() { m_selectedAfter.fill(-1); }

    // Before a channel's preset may change: the number of the last voice that `channel` started among the
    // voices listed now, -1 when none.
    [[nodiscard]] long long lastVoice(int channel, std::span<const Voice> voices);
    // After: `channel` went from `before` to `after` (nothing: no preset). A preset left behind stays
    // pinned while the voices it started, up to `lastVoiceBefore`, still sound.
    void changed(int channel, std::optional<Preset> before, std::optional<Preset> after, long long lastVoiceBefore);
    // Something has played on drums: a reset now selects the drum kit too.
    void drumsSetUp() { m_drumsSetUp = true; }
    [[nodiscard]] bool drumsAreSetUp() const { return m_drumsSetUp; }

    // The presets to keep, given the voices listed now, how many voices FluidSynth counts as active, and
    // the preset each channel has selected. Nothing when a voice is active without being listed: FluidSynth
    // cut it short for a new one, and it keeps its sample until the mixer lets go of it, so nothing may be
    // unpinned yet.
    [[nodiscard]] std::optional<PresetSet> keep(std::span<const Voice> voices, int active, const Selected& selected);

private:
    // A preset left by a program change, kept while voices on `channel` numbered above `firstVoiceAfter`
    // and up to `lastVoice` may still sound.
    struct Retired {
        Preset preset;
        int channel = 0;
        long long firstVoiceAfter = -1;
        long long lastVoice = -1;
    };

    std::vector<Retired> m_retired;
    bool m_drumsSetUp = false;
    std::array<long long, 16> m_selectedAfter; // the highest voice number seen when each channel's preset was chosen
    long long m_highestVoiceId = -1;
};

} // namespace synth
