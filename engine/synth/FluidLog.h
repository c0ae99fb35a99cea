#pragma once
// FluidSynth's log, silenced; any thread.

namespace synth {

// FluidSynth logs to standard error, also from inside the audio callback (a program change to a missing
// bank warns); the callback must do no I/O, so its log goes nowhere. Once per process.
void silenceLog();

} // namespace synth
