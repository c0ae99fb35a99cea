#pragma once
// A short channel message played on a FluidSynth synth; real-time safe, on whichever thread drives the synth.

#include "engine/synth/FluidTypes.h"

#include <cstdint>

namespace synth {

// Plays a channel message other than a program change: note off/on, key pressure, controller, channel
// pressure, pitch bend. None of these selects a preset, so none reads or frees samples.
void dispatch(fluid_synth_t* synth, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;

} // namespace synth
