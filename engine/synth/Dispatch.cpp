/*
 * Maps a short message's high status nibble to the matching FluidSynth call on the channel in its
 * low nibble. Any other nibble, such as program change, does nothing.
 */
#include "engine/synth/Dispatch.h"

#include <fluidsynth.h>

namespace synth {

void dispatch(fluid_synth_t* synth, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept
{
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        (void)fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        (void)fluid_synth_noteon(synth, channel, data1, data2); // velocity 0 is a note-off
        break;
    case 0xA0:
        (void)fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        (void)fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xD0:
        (void)fluid_synth_channel_pressure(synth, channel, data1);
        break;
    // Data1 is the low seven bits and data2 the high seven; for example 0x00, 0x40 gives 8192, the
    // centre.
    case 0xE0:
        (void)fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    default:
        break;
    }
}

} // namespace synth
