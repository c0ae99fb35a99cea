/*
 * Sets a null log function for each FluidSynth level, once per process.
 */
#include "engine/synth/FluidLog.h"

#include <fluidsynth.h>

#include <mutex>

namespace synth {

void silenceLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

} // namespace synth
