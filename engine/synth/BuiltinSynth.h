#pragma once
// The built-in General MIDI synthesizer (FluidSynth) mixed into an audio output; owned by the GUI thread.
// It renders on the audio thread and loads its SoundFont on a thread of its own (SynthLoader).
//
// Samples are loaded per instrument (see FluidSettings.h), each instrument as a font of its own (see
// PresetFonts.h). Everything that may read or free samples (program changes, resets, pinning and
// unpinning presets: KeyboardPresets) runs on the GUI thread while the audio thread has lent it the synth
// (SynthLending). Notes and controllers go through a lock-free ring to the audio thread. A program change
// therefore sounds for the next note at once, with the instrument's samples read (or found in the
// process's cache) on the GUI thread in between.

#include "engine/SpscRing.h"
#include "engine/synth/SynthLending.h"
#include "engine/synth/SynthLoader.h"
#include "engine/synth/SynthRenderer.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace synth {

class BuiltinSynth final : public audio::AudioSource {
public:
    using State = SynthLoader::State;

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

    State state() const { return m_loader.state(); }
    // Blocks until loading has ended and tells how.
    State waitUntilLoaded() { return m_loader.waitUntilLoaded(); }
    const std::string& soundFont() const { return m_loader.soundFont(); }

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
    BuiltinSynth(audio::AudioOutput& output, std::string soundFont);
    // GUI thread: runs `work(synth)` while holding the synth. Only once loaded.
    template <typename Work>
    void withSynth(Work&& work);
    // Whoever holds the synth.
    void play(fluid_synth_t* synth, std::uint32_t shortMessage) noexcept;

    audio::AudioOutput& m_output;
    int m_attachCount = 0;
    // Notes and controllers, from the GUI thread to whoever holds the synth.
    engine::SpscRing<std::uint32_t, 1024> m_ring;
    SynthLoader m_loader;
    SynthLending m_lending;
    std::atomic<bool> m_idle{false};

    // The audio thread's, or the GUI thread's while lent.
    SynthRenderer m_renderer;
    bool m_wake = false; // something was played while lent: the renderer wakes at the next block
};

} // namespace synth
