#pragma once
// Renders a FluidSynth synth into a mix only while it sounds; owned by the thread that renders it (audio).

#include "engine/synth/FluidTypes.h"
#include "engine/synth/IdleGate.h"

#include <array>

namespace synth {

// The one render loop of the program's synths, the keyboard's and the sequencer's: FluidSynth writes into
// a scratch block, which is added to the mix while its peak goes to the idle gate. Real-time code: no
// allocation, lock or I/O.
class SynthRenderer {
public:
    explicit SynthRenderer(int sampleRate)
        : m_rate(sampleRate)
    {
    }

    // Whether the coming block needs rendering: a voice sounds, or the last one's tail has not faded yet.
    [[nodiscard]] bool wanted(fluid_synth_t* synth) noexcept { return m_gate.wanted(synth); }
    // Adds `frames` stereo frames of the synth to `out` (interleaved), the left channel scaled by
    // `gainLeft` and the right by `gainRight`; with `dry`, also writes them there as rendered, unscaled.
    void render(fluid_synth_t* synth, float* out, int frames, float gainLeft = 1.0f, float gainRight = 1.0f,
                float* dry = nullptr) noexcept;
    // Something was played: render from now on until quiet again.
    void wake() noexcept { m_gate.wake(); }
    [[nodiscard]] bool idle() const noexcept { return m_gate.idle(); }

private:
    static constexpr int kScratchFrames = 256;

    IdleGate m_gate;
    int m_rate;
    std::array<float, 2 * kScratchFrames> m_scratch{};
};

} // namespace synth
