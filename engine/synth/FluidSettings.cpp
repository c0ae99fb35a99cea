#include "engine/synth/FluidSettings.h"

#include "engine/synth/FluidLog.h"
#include "engine/synth/SysEx.h"
#include "platform/memory/HeapTrim.h"

#include <fluidsynth.h>

namespace synth {

fluid_settings_t* newSettings(Role role, int sampleRate)
{
    silenceLog();
    memory::keepLargeBlocksMapped();
    fluid_settings_t* settings = new_fluid_settings();
    if (settings == nullptr)
        return nullptr;
    const bool keyboard = role == Role::Keyboard;
    bool ok = fluid_settings_setnum(settings, "synth.sample-rate", sampleRate) == FLUID_OK;
    // Each synth is driven by one thread at a time (its audio thread, or another thread while the audio
    // thread has lent it out), so FluidSynth's own API mutex would only add a lock to the audio callback.
    ok = ok && fluid_settings_setint(settings, "synth.threadsafe-api", 0) == FLUID_OK;
    ok = ok && fluid_settings_setint(settings, "synth.cpu-cores", 1) == FLUID_OK;
    // Samples are read per preset when it is pinned (see FluidSettings.h), not the whole font at load:
    // the General MIDI font holds 140 MB of samples, of which a keyboard uses one instrument's.
    ok = ok && fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1) == FLUID_OK;
    // Locking samples in RAM is a cost to the whole system we do not impose.
    ok = ok && fluid_settings_setint(settings, "synth.lock-memory", 0) == FLUID_OK;
    ok = ok && fluid_settings_setint(settings, "synth.reverb.active", 1) == FLUID_OK;
    // Songs address their GS and XG messages to the device ID that sound modules answer by default.
    ok = ok && fluid_settings_setint(settings, "synth.device-id", kDeviceId) == FLUID_OK;

    // Where the two differ, and why:
    // - Polyphony: the keyboard has 36 keys and each new note of a key releases the last one, so 64 voices
    //   hold everything it can play; a song's sixteen channels of layered instruments need FluidSynth's
    //   full 256. Every voice slot costs memory whether it sounds or not.
    ok = ok && fluid_settings_setint(settings, "synth.polyphony", keyboard ? 64 : 256) == FLUID_OK;
    // - Gain: the keyboard plays one instrument on top of the accompaniment; a song adds up many channels
    //   and sits under the keyboard.
    ok = ok && fluid_settings_setnum(settings, "synth.gain", keyboard ? 0.5 : 0.4) == FLUID_OK;
    // - Chorus: it detunes, and a key should sound at its exact pitch; songs ask for chorus per channel
    //   (controller 93) and get it.
    ok = ok && fluid_settings_setint(settings, "synth.chorus.active", keyboard ? 0 : 1) == FLUID_OK;
    if (!ok) {
        delete_fluid_settings(settings);
        return nullptr;
    }
    return settings;
}

} // namespace synth
