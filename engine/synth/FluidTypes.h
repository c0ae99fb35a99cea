#pragma once
// FluidSynth's types as our headers name them, declared without its headers: only the engine's own
// sources include FluidSynth, so nothing that uses the engine is compiled with its include folders.

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_voice_t fluid_voice_t;
typedef struct _fluid_preset_t fluid_preset_t;
