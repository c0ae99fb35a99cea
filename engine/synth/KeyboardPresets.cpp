/*
 * Wraps FluidSynth's program change and system reset so that every preset they can select is
 * pinned first, and the channel's preset before and after is handed to PresetPins. PresetPins
 * records when a preset was left, together with the last voice it started. unpinUnused later asks
 * PresetPins which presets are still needed, from the current voices and each channel's selection.
 * It unloads the rest through PresetFonts.
 */
#include "engine/synth/KeyboardPresets.h"

#include "engine/synth/PresetSet.h"
#include "engine/synth/SoundFontLibrary.h"
#include "platform/memory/HeapTrim.h"

#include <fluidsynth.h>

#include <array>

namespace synth {

namespace {

// FluidSynth's room for voices; its voice list is read into a buffer one longer, so that a null ends it.
constexpr std::size_t kMaxVoices = 256;

} // namespace

KeyboardPresets::KeyboardPresets(PresetFonts fonts)
    : m_fonts(std::move(fonts))
    , m_voiceList(kMaxVoices + 1)
{
    m_voices.reserve(kMaxVoices);
}

std::optional<Preset> KeyboardPresets::channelPreset(fluid_synth_t* synth, int channel)
{
    fluid_preset_t* preset = fluid_synth_get_channel_preset(synth, channel);
    if (preset == nullptr)
        return std::nullopt;
    return Preset{fluid_preset_get_banknum(preset), fluid_preset_get_num(preset)};
}

std::span<const PresetPins::Voice> KeyboardPresets::listVoices(fluid_synth_t* synth)
{
    // The -1 asks for voices of every id; FluidSynth writes at most the buffer's size.
    fluid_synth_get_voicelist(synth, m_voiceList.data(), static_cast<int>(m_voiceList.size()), -1);
    m_voices.clear();
    // The list ends at the first null slot, which the extra slot guarantees.
    for (fluid_voice_t* voice : m_voiceList) {
        if (voice == nullptr)
            break;
        m_voices.push_back({fluid_voice_get_channel(voice), fluid_voice_get_id(voice)});
    }
    return m_voices;
}

void KeyboardPresets::selectProgram(fluid_synth_t* synth, int channel, int program)
{
    // Only the channel's current bank is needed, so that resolve() falls back the way FluidSynth
    // will for this program.
    int fontId = 0, bank = 0, current = 0;
    (void)fluid_synth_get_program(synth, channel, &fontId, &bank, &current);
    // When nothing resolves, nothing is pinned and the program change finds no preset to select.
    if (const std::optional<Preset> target = m_fonts.resolve(bank, program, channel == kDrumChannel))
        (void)m_fonts.pin(synth, *target);
    const std::optional<Preset> before = channelPreset(synth, channel);
    // Taken before the change, so the voices the old preset started can be told apart from later
    // ones.
    const long long lastVoice = m_pins.lastVoice(channel, listVoices(synth));
    {
        auto library = SoundFontLibrary::lock();
        (void)fluid_synth_program_change(synth, channel, program);
    }
    // Any program change on the drum channel counts, so later resets keep kit 0 pinned.
    if (channel == kDrumChannel)
        m_pins.drumsSetUp();
    m_pins.changed(channel, before, channelPreset(synth, channel), lastVoice);
}

void KeyboardPresets::setUpDrums(fluid_synth_t* synth)
{
    selectProgram(synth, kDrumChannel, 0);
}

// Both defaults are pinned before the reset, since the reset selects them on every channel.
void KeyboardPresets::systemReset(fluid_synth_t* synth)
{
    (void)m_fonts.pin(synth, Preset{0, 0});
    (void)m_fonts.pin(synth, Preset{kDrumBank, 0});
    m_pins.drumsSetUp();
    std::array<std::optional<Preset>, 16> before{};
    std::array<long long, 16> lastVoice{};
    // Listed once for all channels: nothing starts a voice between here and the reset.
    const std::span<const PresetPins::Voice> voices = listVoices(synth);
    for (int channel = 0; channel < 16; ++channel) {
        before[static_cast<std::size_t>(channel)] = channelPreset(synth, channel);
        lastVoice[static_cast<std::size_t>(channel)] = m_pins.lastVoice(channel, voices);
    }
    {
        auto library = SoundFontLibrary::lock();
        (void)fluid_synth_system_reset(synth);
    }
    for (int channel = 0; channel < 16; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        m_pins.changed(channel, before[c], channelPreset(synth, channel), lastVoice[c]);
    }
}

void KeyboardPresets::unpinUnused(fluid_synth_t* synth)
{
    PresetPins::Selected selected;
    for (int channel = 0; channel < 16; ++channel)
        selected[static_cast<std::size_t>(channel)] = channelPreset(synth, channel);
    // Nothing comes back while a voice is active but unlisted; then nothing is unpinned this time.
    const std::optional<PresetSet> keep =
        m_pins.keep(listVoices(synth), fluid_synth_get_active_voice_count(synth), selected);
    if (!keep)
        return;
    // Collected first, because unpin() erases from the list that forEach() walks.
    std::vector<Preset> unused;
    m_fonts.forEach([&](Preset p) {
        if (!keep->contains(p))
            unused.push_back(p);
    });
    for (Preset p : unused)
        m_fonts.unpin(synth, p);
    // Trimming only after an unpin spares the call when nothing was freed.
    if (!unused.empty())
        memory::returnFreedMemory();
}

} // namespace synth
