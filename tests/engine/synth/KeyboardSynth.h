#pragma once
// A FluidSynth synth set up as the program's keyboard synthesizer, for tests that load into it the whole
// SoundFont or single presets.

#include "engine/synth/FluidSettings.h"
#include "engine/synth/SoundFontLibrary.h"

#include <fluidsynth.h>

struct KeyboardSynth {
    explicit KeyboardSynth(int rate)
        : settings(synth::newSettings(synth::Role::Keyboard, rate))
        , synth(synth::SoundFontLibrary::newSynth(settings))
    {
    }
    ~KeyboardSynth()
    {
        synth::SoundFontLibrary::deleteSynth(synth);
        delete_fluid_settings(settings);
    }
    KeyboardSynth(const KeyboardSynth&) = delete;
    KeyboardSynth& operator=(const KeyboardSynth&) = delete;

    fluid_settings_t* settings;
    fluid_synth_t* synth;
};
