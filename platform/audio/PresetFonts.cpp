/*
 * Loads each preset as a pinned font of its own and keeps its font id beside it, so unpin() can
 * unload that font; pin() and unpin() keep m_fontIds and m_pinned in step.
 */
#include "platform/audio/PresetFonts.h"

#include "platform/audio/SoundFontLibrary.h"

#include <algorithm>

namespace audio::fluid {

bool PresetFonts::pin(fluid_synth_t* synth, Preset preset)
{
    // A preset already pinned is not loaded twice, so m_fontIds holds at most one id for each
    // preset.
    if (m_pinned.contains(preset))
        return true;
    const int id = SoundFontLibrary::loadPreset(synth, m_path, *m_index, preset.bank, preset.program);
    if (id < 0)
        return false;
    m_fontIds.emplace_back(preset, id);
    m_pinned.set(preset, true);
    return true;
}

void PresetFonts::unpin(fluid_synth_t* synth, Preset preset)
{
    const auto font = std::find_if(m_fontIds.begin(), m_fontIds.end(), [&](const auto& f) { return f.first == preset; });
    // A preset that was never pinned, or was already unpinned, is left as it is.
    if (font == m_fontIds.end())
        return;
    SoundFontLibrary::unloadPreset(synth, font->second, preset.bank, preset.program);
    m_fontIds.erase(font);
    m_pinned.set(preset, false);
}

} // namespace audio::fluid
