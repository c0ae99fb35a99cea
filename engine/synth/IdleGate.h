#pragma once
// Decides, block by block, whether a FluidSynth synth needs rendering at all; owned by the thread that renders it.

#include "engine/synth/FluidTypes.h"

namespace synth {

// A synth is rendered while a voice sounds, and after the last one until the effects' tail (reverb) has
// faded below what a 24-bit output can carry. A silent synth is then not rendered, which is most of the
// time for the keyboard.
class IdleGate {
public:
    // Whether to render the coming block.
    [[nodiscard]] bool wanted(fluid_synth_t* synth) noexcept;
    // After rendering a block of `frames` frames whose largest magnitude was `peak`.
    void rendered(float peak, int frames, int sampleRate) noexcept;
    // Something was played (a message): render from now on until quiet again.
    void wake() noexcept { m_quietFrames = 0; m_idle = false; }
    [[nodiscard]] bool idle() const noexcept { return m_idle; }

    // Below 2^-24 (the last bit of a 24-bit output) for this long counts as faded out.
    static constexpr float kQuiet = 1.0f / (1 << 24);
    static constexpr int kQuietMs = 100;

private:
    bool m_voices = false;
    bool m_idle = false;
    int m_quietFrames = 0;
};

} // namespace synth
