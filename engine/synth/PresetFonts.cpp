/*
 * Loads each pinned preset as a font of its own through SoundFontLibrary and keeps its font id.
 * unpin() can then unload exactly that font. A preset that is already in is not loaded again.
 */
#include "engine/synth/PresetFonts.h"

#include "engine/synth/SoundFontLibrary.h"

#include <algorithm>
#include <cstdio>

namespace synth {

bool PresetFonts::pin(fluid_synth_t* synth, Preset preset)
{
    if (contains(preset))
        return true;
    const int id = SoundFontLibrary::loadPreset(synth, m_path, *m_index, preset.bank, preset.program);
    // Nothing is recorded on failure, so contains() stays false and a later pin() tries again.
    if (id < 0) {
        std::fprintf(stderr, "piano: cannot load bank %d program %d of the SoundFont %s; that instrument stays silent\n",
                     preset.bank, preset.program, m_path.c_str());
        return false;
    }
    m_fonts.push_back({preset, id});
    return true;
}

void PresetFonts::unpin(fluid_synth_t* synth, Preset preset)
{
    // A linear search over the pinned presets; a preset that is not pinned is ignored.
    const auto font = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const Font& f) { return f.preset == preset; });
    if (font == m_fonts.end())
        return;
    SoundFontLibrary::unloadPreset(synth, font->id, preset.bank, preset.program);
    m_fonts.erase(font);
}

} // namespace synth
