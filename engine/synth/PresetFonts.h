#pragma once
// The presets a synth plays, each loaded as a SoundFont of its own that holds that preset alone and is
// pinned (see SoundFontLibrary::loadPreset()): the synth keeps the zones and samples of what it plays,
// not of the whole General MIDI font. Belongs to the thread that drives the synth's preset changes.

#include "engine/synth/FluidTypes.h"
#include "engine/synth/Preset.h"
#include "engine/synth/PresetTracker.h"
#include "engine/synth/SoundFontIndex.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace synth {

class PresetFonts {
public:
    PresetFonts(std::string path, std::shared_ptr<const SoundFontIndex> index)
        : m_path(std::move(path))
        , m_index(std::move(index))
    {
    }

    // What a program change to `program` on a channel set to `bank` selects, as FluidSynth would among
    // all the file's presets. Any thread; no allocation.
    [[nodiscard]] std::optional<Preset> resolve(int bank, int program, bool drum) const noexcept
    {
        return resolveAmong([this](Preset p) { return m_index->contains(p.bank, p.program); }, bank, program, drum);
    }
    [[nodiscard]] std::optional<Preset> resolve(PresetTracker::Request r) const noexcept
    {
        return resolve(r.bank, r.program, r.drum);
    }

    // Loads and pins `preset` unless it is in already. Off the audio thread, while nothing renders `synth`.
    // False when it cannot be loaded (the file damaged or changed since its index was read): a line on
    // standard error then names the instrument that will stay silent, and nothing selects it.
    bool pin(fluid_synth_t* synth, Preset preset);
    // Unpins and unloads it: nothing may select it or sound from it any more.
    void unpin(fluid_synth_t* synth, Preset preset);

    // The presets loaded and pinned now; read by whichever thread drives the synth, no allocation.
    [[nodiscard]] bool contains(Preset preset) const noexcept
    {
        return std::any_of(m_fonts.begin(), m_fonts.end(), [&](const Font& f) { return f.preset == preset; });
    }
    [[nodiscard]] std::size_t count() const noexcept { return m_fonts.size(); }
    template <typename F>
    void forEach(F&& f) const
    {
        for (const Font& font : m_fonts)
            f(font.preset);
    }

private:
    struct Font {
        Preset preset;
        int id; // FluidSynth's font id
    };

    std::string m_path;
    std::shared_ptr<const SoundFontIndex> m_index;
    std::vector<Font> m_fonts;
};

} // namespace synth
