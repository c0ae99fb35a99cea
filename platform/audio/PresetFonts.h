#pragma once
// The presets a synth plays, each loaded as a SoundFont of its own that holds that preset alone and is
// pinned (see SoundFontLibrary::loadPreset()): the synth keeps the zones and samples of what it plays,
// not of the whole General MIDI font. Belongs to the thread that drives the synth's preset changes.

#include "platform/audio/FluidSetup.h"
#include "platform/audio/SoundFontIndex.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace audio::fluid {

class PresetFonts {
public:
    PresetFonts(std::string path, std::shared_ptr<const SoundFontIndex> index)
        : m_path(std::move(path))
        , m_index(std::move(index))
    {
    }

    // What a program change to `program` on a channel set to `bank` selects, as FluidSynth would among
    // all the file's presets.
    [[nodiscard]] std::optional<Preset> resolve(int bank, int program, bool drum) const noexcept
    {
        return resolveAmong([this](Preset p) { return m_index->contains(p.bank, p.program); }, bank, program, drum);
    }

    // Loads and pins `preset` unless it is in already. Off the audio thread, while nothing renders `synth`.
    bool pin(fluid_synth_t* synth, Preset preset);
    // Unpins and unloads it: nothing may select it or sound from it any more.
    void unpin(fluid_synth_t* synth, Preset preset);
    [[nodiscard]] std::optional<Preset> resolve(PresetTracker::Request r) const noexcept
    {
        return resolve(r.bank, r.program, r.drum);
    }
    [[nodiscard]] const PinnedPresets& pinned() const noexcept { return m_pinned; }

private:
    std::string m_path;
    std::shared_ptr<const SoundFontIndex> m_index;
    PinnedPresets m_pinned;
    std::vector<std::pair<Preset, int>> m_fontIds;
};

} // namespace audio::fluid
