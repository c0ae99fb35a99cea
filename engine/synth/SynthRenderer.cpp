/*
 * Renders the synth in scratch-sized pieces, adding each to the mix with its gains and tracking
 * the loudest sample for the idle gate.
 */
#include "engine/synth/SynthRenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>

namespace synth {

void SynthRenderer::render(fluid_synth_t* synth, float* out, int frames, float gainLeft, float gainRight,
                           float* dry) noexcept
{
    float peak = 0.0f;
    const int total = frames;
    while (frames > 0) {
        // Pieces are at most 256 frames: a 600-frame block renders as 256, 256 and 88.
        const int block = std::min(frames, kScratchFrames);
        (void)fluid_synth_write_float(synth, block, m_scratch.data(), 0, 2, m_scratch.data(), 1, 2);
        for (int i = 0; i < block; ++i) {
            const float left = m_scratch[static_cast<std::size_t>(2 * i)];
            const float right = m_scratch[static_cast<std::size_t>(2 * i + 1)];
            peak = std::max({peak, std::abs(left), std::abs(right)});
            out[2 * i] += left * gainLeft;
            out[2 * i + 1] += right * gainRight;
        }
        if (dry != nullptr) {
            std::copy_n(m_scratch.data(), 2 * block, dry);
            dry += 2 * block;
        }
        out += 2 * block;
        frames -= block;
    }
    // The gate gets the peak of the whole block once, taken before the gains, over all its frames.
    m_gate.rendered(peak, total, m_rate);
}

} // namespace synth
