/*
 * Marks a synth idle once it has rendered no voices and only near-silent blocks for kQuietMs; any
 * sounding voice or wake() ends idleness.
 */
#include "engine/synth/IdleGate.h"

#include <fluidsynth.h>

namespace synth {

bool IdleGate::wanted(fluid_synth_t* synth) noexcept
{
    m_voices = fluid_synth_get_active_voice_count(synth) > 0;
    if (m_voices) {
        m_quietFrames = 0;
        m_idle = false;
    }
    return !m_idle;
}

void IdleGate::rendered(float peak, int frames, int sampleRate) noexcept
{
    if (m_voices || peak >= kQuiet) {
        m_quietFrames = 0;
        return;
    }
    m_quietFrames += frames;
    // Integer division: 44100 Hz gives 44 × 100 = 4400 frames, 48000 Hz gives 4800.
    if (m_quietFrames >= sampleRate / 1000 * kQuietMs)
        m_idle = true;
}

} // namespace synth
