#pragma once
// The FluidSynth settings of the program's two kinds of synth, the keyboard's and the sequencer's; any thread.
//
// Both kinds load the presets they use one by one (PresetFonts.h) and their samples on demand (dynamic
// sample loading): a preset's samples are read when it is pinned, and only pinned presets are ever
// selected on a channel, so that selecting or leaving a preset on the audio thread only moves reference
// counts and never reads, decodes or frees sample data there.

#include "engine/synth/FluidTypes.h"

namespace synth {

enum class Role { Keyboard, Sequencer };

// Settings for one synth of `role` at `sampleRate`, or null. The caller deletes them after the synth.
// The first call also silences FluidSynth's log (FluidLog.h) and sets how the heap keeps large blocks
// (platform/memory/HeapTrim.h), before any sample is read.
[[nodiscard]] fluid_settings_t* newSettings(Role role, int sampleRate);

} // namespace synth
