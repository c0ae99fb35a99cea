#pragma once
// The keyboard synthesizer's program changes and resets over FluidSynth; owned by whoever holds the synth.
//
// What a program change or a reset selects is pinned before it is selected, and what nothing needs any more
// is unpinned. Whoever holds the synth: its loading thread, then the GUI thread while the audio thread has
// lent it.

#include "engine/synth/FluidTypes.h"
#include "engine/synth/PresetFonts.h"
#include "engine/synth/PresetPins.h"

#include <cstddef>
#include <span>
#include <vector>

namespace synth {

// Everything here may read or free samples, so none of it runs on the audio thread.
class KeyboardPresets {
public:
    explicit KeyboardPresets(PresetFonts fonts);

    // A program change on `channel`, its preset pinned first so that leaving it later never frees samples
    // on the audio thread.
    void selectProgram(fluid_synth_t* synth, int channel, int program);
    // The drum channel's first note: the kit that a reset gives it.
    void setUpDrums(fluid_synth_t* synth);
    [[nodiscard]] bool drumsAreSetUp() const { return m_pins.drumsAreSetUp(); }
    // A system reset, every channel's default preset pinned first, the drum kit included.
    void systemReset(fluid_synth_t* synth);
    // Unpins what nothing needs (see PresetPins), and gives the freed samples' memory back.
    void unpinUnused(fluid_synth_t* synth);

    // The presets pinned now; for tests and benchmarks.
    [[nodiscard]] std::size_t pinnedCount() const { return m_fonts.count(); }
    [[nodiscard]] bool pinned(Preset preset) const { return m_fonts.contains(preset); }

private:
    // The voices FluidSynth lists now, in a buffer of the object's own.
    std::span<const PresetPins::Voice> listVoices(fluid_synth_t* synth);
    [[nodiscard]] static std::optional<Preset> channelPreset(fluid_synth_t* synth, int channel);

    PresetFonts m_fonts;
    PresetPins m_pins;
    std::vector<fluid_voice_t*> m_voiceList; // scratch for FluidSynth's voice list
    std::vector<PresetPins::Voice> m_voices;
};

} // namespace synth
