#pragma once
// Loads the keyboard's synthesizer on a thread of its own, keeping program changes for it; owned by the GUI thread.
//
// The loading thread reads the SoundFont and makes the FluidSynth synth with its first instrument, while
// program changes that come meanwhile are kept for it. The GUI thread makes, asks and destroys the loader,
// and joins the loading thread.

#include "engine/synth/FluidTypes.h"
#include "engine/synth/KeyboardPresets.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace synth {

class SynthLoader {
public:
    enum class State { Loading, Ready, Failed };

    // Starts loading the SoundFont at `soundFont` for a synth at `sampleRate`.
    SynthLoader(std::string soundFont, int sampleRate);
    // A SoundFont load cannot be interrupted: destroying the loader during it waits for the rest of the
    // load. Deletes the synth; nothing may render it any more.
    ~SynthLoader();
    SynthLoader(const SynthLoader&) = delete;
    SynthLoader& operator=(const SynthLoader&) = delete;

    [[nodiscard]] State state() const { return m_state.load(); }
    // Blocks until loading has ended and tells how.
    State waitUntilLoaded();
    [[nodiscard]] const std::string& soundFont() const { return m_soundFont; }

    // Any thread: the synth once it is in (published with the program changes kept meanwhile applied), else null.
    [[nodiscard]] fluid_synth_t* synth() const noexcept { return m_synth.load(std::memory_order_acquire); }
    // Whoever holds the synth, once it is in: its presets. Null before.
    [[nodiscard]] KeyboardPresets* presets() { return m_presets ? &*m_presets : nullptr; }
    [[nodiscard]] const KeyboardPresets* presets() const { return m_presets ? &*m_presets : nullptr; }

    // GUI thread. What became of a message that came before the synth is in: Taken (a program change or a
    // reset is kept and applied once it is; a note is dropped, as a late burst of stale notes would be
    // worse than silence), Failed (it never will be), or Published: the synth is in, and the message is
    // the caller's to play.
    enum class Early { Taken, Failed, Published };
    [[nodiscard]] Early takeEarly(std::uint8_t status, std::uint8_t data1);

private:
    void load();
    void setState(State state);

    const std::string m_soundFont;
    const int m_rate;

    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    std::atomic<State> m_state{State::Loading};

    // The loading thread's until it publishes the synth, then the holder's.
    std::atomic<fluid_synth_t*> m_synth{nullptr};
    fluid_settings_t* m_settings = nullptr;
    std::optional<KeyboardPresets> m_presets;

    // Program changes that came while loading, per channel (-1: none, or a reset since); under m_loadMutex.
    std::mutex m_loadMutex;
    std::array<int, 16> m_requestedProgram;

    std::thread m_thread; // last: it starts once everything above is made
};

} // namespace synth
