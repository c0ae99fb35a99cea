#include "engine/synth/SynthLoader.h"

#include "engine/synth/FluidSettings.h"
#include "engine/synth/PresetFonts.h"
#include "engine/synth/SoundFontIndex.h"
#include "engine/synth/SoundFontLibrary.h"

#include <fluidsynth.h>

#include <algorithm>

namespace synth {

SynthLoader::SynthLoader(std::string soundFont, int sampleRate)
    : m_soundFont(std::move(soundFont))
    , m_rate(sampleRate)
{
    m_requestedProgram.fill(-1);
    m_thread = std::thread([this] { load(); });
}

SynthLoader::~SynthLoader()
{
    if (m_thread.joinable())
        m_thread.join();
    if (fluid_synth_t* synth = m_synth.load()) {
        SoundFontLibrary::deleteSynth(synth);
        delete_fluid_settings(m_settings);
    }
}

void SynthLoader::load()
{
    // The file's presets, read without their zones or samples; each is loaded on its own when chosen.
    std::shared_ptr<const SoundFontIndex> index = SoundFontIndex::load(m_soundFont);
    fluid_settings_t* settings = index ? newSettings(Role::Keyboard, m_rate) : nullptr;
    fluid_synth_t* synth = settings != nullptr ? SoundFontLibrary::newSynth(settings) : nullptr;
    std::optional<PresetFonts> fonts;
    if (synth != nullptr)
        fonts.emplace(m_soundFont, std::move(index));
    // Every melodic channel starts on the first program, as after a reset; pinned (read) through the
    // library, so that the sequencer's synths share the samples, and outside m_loadMutex, so that a
    // program change meanwhile does not wait for the read. The drum channel gets its kit when something
    // first plays on it: the keyboard never does, and the kit is 11 MB of samples. A font whose first
    // program FluidSynth cannot load is one it cannot read.
    const std::optional<Preset> first = fonts ? fonts->resolve(0, 0, false) : std::nullopt;
    if (synth == nullptr || (first && !fonts->pin(synth, *first))) {
        SoundFontLibrary::deleteSynth(synth);
        if (settings != nullptr)
            delete_fluid_settings(settings);
        SoundFontLibrary::reportUnusable("cannot read the SoundFont " + m_soundFont);
        setState(State::Failed);
        return;
    }
    {
        auto library = SoundFontLibrary::lock();
        for (int channel = 0; channel < 16; ++channel) {
            if (channel != kDrumChannel)
                (void)fluid_synth_program_change(synth, channel, 0);
        }
    }
    {
        std::lock_guard lock(m_loadMutex);
        m_presets.emplace(std::move(*fonts));
    }
    // Program changes that came while loading, applied outside m_loadMutex (they read samples through the
    // library's lock, which nothing may wait for while holding m_loadMutex), until none came meanwhile.
    std::array<int, 16> applied;
    applied.fill(-1);
    for (;;) {
        std::array<int, 16> wanted;
        {
            std::lock_guard lock(m_loadMutex);
            wanted = m_requestedProgram;
            if (wanted == applied) {
                m_settings = settings;
                m_synth.store(synth, std::memory_order_release);
                break;
            }
        }
        for (int channel = 0; channel < 16; ++channel) {
            const std::size_t c = static_cast<std::size_t>(channel);
            // A reset while loading (-1 again) takes a melodic channel back to the first program.
            if (wanted[c] != applied[c] && (wanted[c] >= 0 || channel != kDrumChannel))
                m_presets->selectProgram(synth, channel, std::max(wanted[c], 0));
        }
        m_presets->unpinUnused(synth);
        applied = wanted;
    }
    setState(State::Ready);
}

void SynthLoader::setState(State state)
{
    {
        std::lock_guard lock(m_stateMutex);
        m_state.store(state);
    }
    m_stateChanged.notify_all();
}

SynthLoader::State SynthLoader::waitUntilLoaded()
{
    std::unique_lock lock(m_stateMutex);
    m_stateChanged.wait(lock, [this] { return m_state.load() != State::Loading; });
    return m_state.load();
}

SynthLoader::Early SynthLoader::takeEarly(std::uint8_t status, std::uint8_t data1)
{
    std::lock_guard lock(m_loadMutex);
    if (m_synth.load(std::memory_order_acquire) != nullptr)
        return Early::Published;
    if (m_state.load() == State::Failed)
        return Early::Failed;
    if ((status & 0xF0) == 0xC0)
        m_requestedProgram[static_cast<std::size_t>(status & 0x0F)] = data1;
    else if (status == 0xFF)
        m_requestedProgram.fill(-1);
    return Early::Taken;
}

} // namespace synth
