#include "engine/synth/BuiltinSynth.h"

#include "engine/synth/Dispatch.h"
#include "engine/synth/FluidSettings.h"
#include "engine/synth/PresetSet.h"
#include "engine/synth/SoundFontLibrary.h"
#include "platform/memory/HeapTrim.h"
#include "platform/midi/ShortMessage.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace synth {

namespace {

// How long the GUI thread waits for the audio thread to lend the synth before taking it between two
// blocks itself: an output whose callback does not run (stopped, or pulled by a test) never lends.
constexpr auto kLendWait = std::chrono::milliseconds(50);

// FluidSynth's room for voices; its voice list is read into a buffer this long.
constexpr std::size_t kMaxVoices = 256;

Preset presetOf(fluid_preset_t* preset)
{
    return {fluid_preset_get_banknum(preset), fluid_preset_get_num(preset)};
}

} // namespace

std::vector<std::string> BuiltinSynth::defaultSoundFonts()
{
    return SoundFontLibrary::defaultSoundFonts();
}

std::shared_ptr<BuiltinSynth> BuiltinSynth::create(audio::AudioOutput& output)
{
    return create(output, Options{});
}

std::shared_ptr<BuiltinSynth> BuiltinSynth::create(audio::AudioOutput& output, Options options)
{
    // FluidSynth's range of sample rates.
    if (output.sampleRate() < 8000 || output.sampleRate() > 96000)
        return nullptr;
    if (options.soundFonts.empty())
        options.soundFonts = defaultSoundFonts();
    const std::string path = SoundFontLibrary::find(options.soundFonts);
    if (path.empty()) {
        std::string looked;
        for (const std::string& candidate : options.soundFonts)
            looked += (looked.empty() ? "" : ", ") + candidate;
        SoundFontLibrary::reportUnusable("no General MIDI SoundFont found (looked for " + looked + ")");
        return nullptr;
    }
    std::shared_ptr<BuiltinSynth> synth(new BuiltinSynth(output, path));
    synth->m_loader = std::thread([raw = synth.get()] { raw->load(); });
    return synth;
}

BuiltinSynth::BuiltinSynth(audio::AudioOutput& output, std::string soundFont)
    : m_output(output)
    , m_soundFont(std::move(soundFont))
    , m_rate(output.sampleRate())
    , m_renderer(output.sampleRate())
{
    m_requestedProgram.fill(-1);
    m_selectedAfter.fill(-1);
}

BuiltinSynth::~BuiltinSynth()
{
    if (m_attachCount > 0) {
        m_attachCount = 1;
        detach();
    }
    // A SoundFont load cannot be interrupted; closing during it waits for the rest of the load.
    if (m_loader.joinable())
        m_loader.join();
    if (fluid_synth_t* synth = m_synth.load()) {
        SoundFontLibrary::deleteSynth(synth);
        delete_fluid_settings(m_settings);
    }
}

void BuiltinSynth::load()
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
        m_fonts = std::move(fonts);
        m_voices.resize(kMaxVoices + 1);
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
                selectProgram(synth, channel, std::max(wanted[c], 0));
        }
        unpinUnused(synth);
        applied = wanted;
    }
    setState(State::Ready);
}

void BuiltinSynth::setState(State state)
{
    {
        std::lock_guard lock(m_stateMutex);
        m_state.store(state);
    }
    m_stateChanged.notify_all();
}

BuiltinSynth::State BuiltinSynth::waitUntilLoaded()
{
    std::unique_lock lock(m_stateMutex);
    m_stateChanged.wait(lock, [this] { return m_state.load() != State::Loading; });
    return m_state.load();
}

bool BuiltinSynth::attach()
{
    if (m_attachCount == 0 && !m_output.addSource(this))
        return false;
    ++m_attachCount;
    return true;
}

void BuiltinSynth::detach()
{
    if (m_attachCount == 0 || --m_attachCount > 0)
        return;
    m_output.removeSource(this);
    // The audio thread no longer runs render(), so its side of the state is ours until the next attach.
    m_ring.clear();
    m_stashRead = m_stashEnd = 0;
    if (fluid_synth_t* synth = m_synth.load(std::memory_order_acquire))
        fluid_synth_all_sounds_off(synth, -1);
}

bool BuiltinSynth::post(std::uint32_t shortMessage)
{
    if (midi::shortMessageLength(shortMessage) == 0 || m_state.load() == State::Failed)
        return false;
    const auto bytes = midi::shortMessageBytes(shortMessage);
    const std::uint8_t status = bytes[0];
    const int channel = status & 0x0F;
    const bool programChange = (status & 0xF0) == 0xC0;
    const bool reset = status == 0xFF;
    {
        std::lock_guard lock(m_loadMutex);
        if (m_synth.load(std::memory_order_acquire) == nullptr) {
            if (m_state.load() == State::Failed)
                return false;
            if (programChange)
                m_requestedProgram[static_cast<std::size_t>(channel)] = bytes[1];
            else if (reset)
                m_requestedProgram.fill(-1);
            return true;
        }
    }
    const bool firstOnDrums = status < 0xF0 && channel == kDrumChannel && !m_drumsSetUp;
    if (programChange || reset || firstOnDrums) {
        withSynth([&](fluid_synth_t* synth) {
            // What came before goes first, at the same point in the sound as it would have.
            drainRing(synth);
            if (reset)
                systemReset(synth);
            else if (programChange)
                selectProgram(synth, channel, bytes[1]);
            else
                setUpDrums(synth);
            unpinUnused(synth);
        });
        if (programChange || reset)
            return true;
    }
    if (!m_ring.push(shortMessage))
        return false;
    m_output.wake();
    return true;
}

template <typename Work>
void BuiltinSynth::withSynth(Work&& work)
{
    fluid_synth_t* synth = m_synth.load(std::memory_order_acquire);
    // Out of the mix (detached), no audio thread touches the synth.
    const bool mixed = m_attachCount > 0;
    if (mixed) {
        m_lendWanted.store(true, std::memory_order_release);
        // A silent synth has nothing to render ahead: taken between two blocks at once.
        const auto giveUp = m_idle.load(std::memory_order_relaxed) ? std::chrono::steady_clock::now()
                                                                   : std::chrono::steady_clock::now() + kLendWait;
        while (m_hold.load(std::memory_order_acquire) != Lent) {
            if (std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            int expected = Free;
            if (m_hold.compare_exchange_weak(expected, Lent, std::memory_order_acquire))
                break;
            std::this_thread::yield(); // inside a block: done within one
        }
    }
    work(synth);
    m_wake = true;
    if (mixed) {
        m_lendWanted.store(false, std::memory_order_relaxed);
        m_hold.store(Free, std::memory_order_release);
    }
}

void BuiltinSynth::drainRing(fluid_synth_t* synth)
{
    while (const std::optional<std::uint32_t> message = m_ring.pop())
        play(synth, *message);
}

void BuiltinSynth::selectProgram(fluid_synth_t* synth, int channel, int program)
{
    int fontId = 0, bank = 0, current = 0;
    (void)fluid_synth_get_program(synth, channel, &fontId, &bank, &current);
    const std::optional<Preset> target = m_fonts->resolve(bank, program, channel == kDrumChannel);
    // Pinned before it is selected, so that leaving it later never frees samples on the audio thread.
    if (target)
        (void)m_fonts->pin(synth, *target);
    fluid_preset_t* old = fluid_synth_get_channel_preset(synth, channel);
    const long long lastVoice = lastVoiceId(synth, channel);
    {
        auto library = SoundFontLibrary::lock();
        (void)fluid_synth_program_change(synth, channel, program);
    }
    if (channel == kDrumChannel)
        m_drumsSetUp = true;
    retire(synth, old, channel, lastVoice);
}

void BuiltinSynth::retire(fluid_synth_t* synth, fluid_preset_t* old, int channel, long long lastVoice)
{
    if (fluid_synth_get_channel_preset(synth, channel) == old)
        return; // the same preset again: its voices go on belonging to it
    const std::size_t c = static_cast<std::size_t>(channel);
    // The voices the old preset started are those between its selection and now.
    if (old != nullptr && lastVoice > m_selectedAfter[c])
        m_retired.push_back({presetOf(old), channel, m_selectedAfter[c], lastVoice});
    // Voices started from now on have higher numbers than any sounding now or seen before.
    m_selectedAfter[c] = m_highestVoiceId;
}

void BuiltinSynth::setUpDrums(fluid_synth_t* synth)
{
    // The kit a reset gives the drum channel.
    selectProgram(synth, kDrumChannel, 0);
}

void BuiltinSynth::systemReset(fluid_synth_t* synth)
{
    // A reset selects every channel's default preset, the drum kit included: pinned first.
    (void)m_fonts->pin(synth, Preset{0, 0});
    (void)m_fonts->pin(synth, Preset{kDrumBank, 0});
    m_drumsSetUp = true;
    std::array<fluid_preset_t*, 16> old{};
    std::array<long long, 16> lastVoice{};
    for (int channel = 0; channel < 16; ++channel) {
        old[static_cast<std::size_t>(channel)] = fluid_synth_get_channel_preset(synth, channel);
        lastVoice[static_cast<std::size_t>(channel)] = lastVoiceId(synth, channel);
    }
    {
        auto library = SoundFontLibrary::lock();
        (void)fluid_synth_system_reset(synth);
    }
    for (int channel = 0; channel < 16; ++channel)
        retire(synth, old[static_cast<std::size_t>(channel)], channel, lastVoice[static_cast<std::size_t>(channel)]);
}

long long BuiltinSynth::lastVoiceId(fluid_synth_t* synth, int channel)
{
    fluid_synth_get_voicelist(synth, m_voices.data(), static_cast<int>(m_voices.size()), -1);
    long long last = -1;
    for (fluid_voice_t* voice : m_voices) {
        if (voice == nullptr)
            break;
        const long long id = fluid_voice_get_id(voice);
        m_highestVoiceId = std::max(m_highestVoiceId, id);
        if (fluid_voice_get_channel(voice) == channel)
            last = std::max(last, id);
    }
    return last;
}

bool BuiltinSynth::stillSounds(fluid_synth_t* synth, const Retired& r)
{
    fluid_synth_get_voicelist(synth, m_voices.data(), static_cast<int>(m_voices.size()), -1);
    for (fluid_voice_t* voice : m_voices) {
        if (voice == nullptr)
            break;
        const long long id = fluid_voice_get_id(voice);
        if (fluid_voice_get_channel(voice) == r.channel && id > r.firstVoiceAfter && id <= r.lastVoice)
            return true;
    }
    return false;
}

// Unpins what nothing needs: not selected on a channel, not a default that a reset selects, and no longer
// sounding in a voice that a preset left behind.
void BuiltinSynth::unpinUnused(fluid_synth_t* synth)
{
    std::erase_if(m_retired, [&](const Retired& r) { return !stillSounds(synth, r); });
    // A voice that FluidSynth had to cut short for a new one keeps its sample until the mixer lets go of
    // it, without being listed; until then nothing is unpinned.
    fluid_synth_get_voicelist(synth, m_voices.data(), static_cast<int>(m_voices.size()), -1);
    const auto listed = std::find(m_voices.begin(), m_voices.end(), nullptr) - m_voices.begin();
    if (fluid_synth_get_active_voice_count(synth) > listed)
        return;
    PresetSet keep;
    keep.set(Preset{0, 0}, true);
    if (m_drumsSetUp)
        keep.set(Preset{kDrumBank, 0}, true);
    for (int channel = 0; channel < 16; ++channel) {
        if (fluid_preset_t* preset = fluid_synth_get_channel_preset(synth, channel))
            keep.set(presetOf(preset), true);
    }
    for (const Retired& r : m_retired)
        keep.set(r.preset, true);
    std::vector<Preset> unused;
    m_fonts->forEach([&](Preset p) {
        if (!keep.contains(p))
            unused.push_back(p);
    });
    for (Preset p : unused)
        m_fonts->unpin(synth, p);
    if (!unused.empty())
        memory::returnFreedMemory();
}

std::size_t BuiltinSynth::pinnedPresetCount() const
{
    return m_fonts ? m_fonts->count() : 0;
}

bool BuiltinSynth::pinned(int bank, int program) const
{
    return m_fonts && m_fonts->contains(Preset{bank, program});
}

void BuiltinSynth::render(float* out, int frames) noexcept
{
    // Sound rendered ahead before the synth was lent comes first.
    if (m_stashRead < m_stashEnd) {
        const int n = std::min(frames, m_stashEnd - m_stashRead);
        const float* from = m_stash.data() + 2 * m_stashRead;
        for (int i = 0; i < 2 * n; ++i)
            out[i] += from[i];
        m_stashRead += n;
        out += 2 * n;
        frames -= n;
        if (frames == 0)
            return;
    }
    fluid_synth_t* synth = m_synth.load(std::memory_order_acquire);
    if (synth == nullptr)
        return; // loading: nothing to play (notes are not queued meanwhile)
    int expected = Free;
    if (!m_hold.compare_exchange_strong(expected, Rendering, std::memory_order_acquire))
        return; // lent for longer than the stash lasts: this block goes without the synthesizer

    if (m_wake) {
        m_renderer.wake();
        m_wake = false;
    }
    while (const std::optional<std::uint32_t> message = m_ring.pop()) {
        play(synth, *message);
        m_renderer.wake();
    }
    const bool sounding = m_renderer.wanted(synth);
    if (m_lendWanted.load(std::memory_order_acquire) && frames <= kStashFrames) {
        if (sounding) {
            const int ahead = std::max(frames, std::min(kLendAheadFrames, kStashFrames));
            std::fill(m_stash.begin(), m_stash.begin() + 2 * ahead, 0.0f);
            m_renderer.render(synth, m_stash.data(), ahead);
            for (int i = 0; i < 2 * frames; ++i)
                out[i] += m_stash[static_cast<std::size_t>(i)];
            m_stashRead = frames;
            m_stashEnd = ahead;
        }
        m_hold.store(Lent, std::memory_order_release);
        return;
    }
    if (sounding)
        m_renderer.render(synth, out, frames);
    m_idle.store(m_renderer.idle(), std::memory_order_relaxed);
    m_hold.store(Free, std::memory_order_release);
}

void BuiltinSynth::play(fluid_synth_t* synth, std::uint32_t shortMessage) noexcept
{
    const auto bytes = midi::shortMessageBytes(shortMessage);
    // Program changes and resets never come this way (see post()): they may read samples.
    if ((bytes[0] & 0xF0) != 0xC0 && bytes[0] < 0xF0)
        dispatch(synth, bytes[0], bytes[1], bytes[2]);
}

} // namespace synth
