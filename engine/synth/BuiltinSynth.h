#pragma once
// The built-in General MIDI synthesizer (FluidSynth) mixed into an audio output; owned by the GUI thread.
// It renders on the audio thread and loads its SoundFont on a worker thread of its own.
//
// Samples are loaded per instrument (see FluidSettings.h), each instrument as a font of its own (see
// PresetFonts.h). Everything that may read or free samples —
// program changes, resets, pinning and unpinning presets — runs on the GUI thread while the audio thread
// has lent it the synth: asked to, the audio thread renders a stretch of sound ahead into a stash, hands
// the synth over and plays from the stash meanwhile, so it neither waits nor skips. Notes and controllers
// go through a lock-free ring to the audio thread as before. A program change therefore sounds for the
// next note at once, with the instrument's samples read (or found in the process's cache) on the GUI
// thread in between.

#include "engine/synth/FluidTypes.h"
#include "engine/SpscRing.h"
#include "engine/synth/Preset.h"
#include "engine/synth/PresetFonts.h"
#include "engine/synth/SynthRenderer.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace synth {

class BuiltinSynth final : public audio::AudioSource {
public:
    enum class State { Loading, Ready, Failed };

    struct Options {
        // SoundFont files to try, in order; the first that exists is loaded. Empty means defaultSoundFonts().
        std::vector<std::string> soundFonts;
    };

    // Debian's General MIDI SoundFonts, the complete one first, the small one last.
    static std::vector<std::string> defaultSoundFonts();

    // Starts loading the first SoundFont that exists and returns at once; nullptr when none exists (said
    // once on standard error) or the output's rate is one the synthesizer cannot run at. `output` must
    // outlive the synthesizer.
    [[nodiscard]] static std::shared_ptr<BuiltinSynth> create(audio::AudioOutput& output, Options options);
    [[nodiscard]] static std::shared_ptr<BuiltinSynth> create(audio::AudioOutput& output);
    ~BuiltinSynth() override;

    BuiltinSynth(const BuiltinSynth&) = delete;
    BuiltinSynth& operator=(const BuiltinSynth&) = delete;

    State state() const { return m_state.load(); }
    // Blocks until loading has ended and tells how.
    State waitUntilLoaded();
    const std::string& soundFont() const { return m_soundFont; }

    // Puts the synthesizer into (and takes it out of) the output's mix; counted, so two open ports may
    // share it. Taking it out silences every sounding note and drops messages not yet played. attach()
    // is false, and counts nothing, when the output has no room for it.
    [[nodiscard]] bool attach();
    void detach();

    // Hands a short message to the synthesizer: notes and controllers to the audio thread, which plays
    // them at the start of its next block; program changes and resets at once (see above). False when the
    // message is malformed, the queue is full or the SoundFont failed to load. Until the SoundFont is
    // loaded notes are dropped (a late burst of stale notes would be worse than silence), while program
    // changes are kept and applied once it is.
    [[nodiscard]] bool post(std::uint32_t shortMessage);

    void render(float* out, int frames) noexcept override;

    // Whether the audio thread found the synthesizer silent at its last block (and so rendered nothing).
    // The output may then pause its stream: post() wakes it with the next note.
    [[nodiscard]] bool idle() const noexcept override { return m_idle.load(std::memory_order_relaxed); }

    // GUI thread; for tests and benchmarks. The presets pinned now.
    [[nodiscard]] std::size_t pinnedPresetCount() const;
    [[nodiscard]] bool pinned(int bank, int program) const;

private:
    // A preset left by a program change, kept pinned while voices it started may still sound: those are
    // the voices on `channel` numbered above `firstVoiceAfter` and up to `lastVoice` (FluidSynth numbers
    // notes in the order they start).
    struct Retired {
        Preset preset;
        int channel = 0;
        long long firstVoiceAfter = -1;
        long long lastVoice = -1;
    };

    // Who holds the FluidSynth synth: nobody (the audio thread may take it for a block), the audio
    // thread inside a block, or the GUI thread after the audio thread lent it.
    enum Hold : int { Free, Rendering, Lent };

    BuiltinSynth(audio::AudioOutput& output, std::string soundFont);
    void load();
    void setState(State state);
    // GUI thread: runs `work` while holding the synth (see above). Only once loaded.
    template <typename Work>
    void withSynth(Work&& work);
    // With the synth held off the audio thread.
    void drainRing(fluid_synth_t* synth);
    void selectProgram(fluid_synth_t* synth, int channel, int program);
    void setUpDrums(fluid_synth_t* synth);
    void systemReset(fluid_synth_t* synth);
    void unpinUnused(fluid_synth_t* synth);
    void retire(fluid_synth_t* synth, fluid_preset_t* old, int channel, long long lastVoice);
    [[nodiscard]] bool stillSounds(fluid_synth_t* synth, const Retired& retired);
    [[nodiscard]] long long lastVoiceId(fluid_synth_t* synth, int channel);

    // Audio thread.
    void play(fluid_synth_t* synth, std::uint32_t shortMessage) noexcept;

    // How far ahead the audio thread renders before lending the synth: longer than a program change
    // takes (a few milliseconds with the samples in the page cache, ~10 ms for the largest instruments),
    // and short, as notes played meanwhile sound only after the stash (43 ms at 48 kHz).
    static constexpr int kLendAheadFrames = 2048;
    static constexpr int kStashFrames = 8192;

    audio::AudioOutput& m_output;
    const std::string m_soundFont;
    const int m_rate;
    int m_attachCount = 0;
    // Notes and controllers, from the GUI thread to whoever holds the synth.
    engine::SpscRing<std::uint32_t, 1024> m_ring;

    std::thread m_loader;
    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    std::atomic<State> m_state{State::Loading};
    // Published by the loader once the SoundFont is in.
    std::atomic<fluid_synth_t*> m_synth{nullptr};
    fluid_settings_t* m_settings = nullptr;

    std::atomic<int> m_hold{Free};
    std::atomic<bool> m_lendWanted{false};
    std::atomic<bool> m_idle{false};

    // GUI thread (and the loader before it publishes the synth), under m_loadMutex until then.
    std::mutex m_loadMutex;
    std::array<int, 16> m_requestedProgram; // program changes that came while loading
    std::optional<PresetFonts> m_fonts; // once loaded
    std::vector<Retired> m_retired;
    bool m_drumsSetUp = false;
    std::array<long long, 16> m_selectedAfter; // the highest voice number seen when each channel's preset was chosen
    long long m_highestVoiceId = -1;
    std::vector<fluid_voice_t*> m_voices; // scratch for FluidSynth's voice list

    // Audio thread, or the GUI thread while lent.
    SynthRenderer m_renderer;
    bool m_wake = false;
    std::array<float, 2 * kStashFrames> m_stash{};
    int m_stashRead = 0;
    int m_stashEnd = 0;
};

} // namespace synth
