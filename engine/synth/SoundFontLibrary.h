#pragma once
// Loads SoundFonts into FluidSynth synths so that the process reads each file's samples only once; any thread.
//
// FluidSynth keeps the sample data of a SoundFont file in a process-wide cache, and a synth that loads
// samples already held by another synth of the process shares that copy instead of reading its own. But
// two loads of the same samples that run at the same time both miss the cache and each read a copy. The
// built-in synthesizer and the sequencer may load at the same moment, so their loads go through here,
// one after the other: the second finds the first's samples.
//
// FluidSynth counts a cached file's users outside its cache lock when a load finds the file there, so
// a synth deleted on one thread while another thread loads the same file could free the samples under
// the load. Synths that load through here are therefore deleted through here too, under the same lock.
//
// The program's synths load each preset they use as a SoundFont of its own, cut down to that preset (see
// SoundFontIndex.h) and shown to FluidSynth under the file's real name, so that its samples come from and
// go to the one cache. With dynamic sample loading a preset's samples are read when it is pinned and
// freed when it is unpinned, through the same cache and the same race: loading and unloading a preset
// go through here too.
//
// Each synth owns its own SoundFont objects (presets, zones, sample headers); only the 16-bit sample
// data, which nothing writes after loading, is shared. Sharing one SoundFont object between synths
// instead would share FluidSynth's per-sample reference counts, which voices change without a lock on
// whichever thread drives each synth.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;

namespace synth {

class SoundFontIndex;

class SoundFontLibrary {
public:
    SoundFontLibrary() = delete;

    // Debian's General MIDI SoundFonts, the complete one first, the small one last.
    [[nodiscard]] static std::vector<std::string> defaultSoundFonts();
    // The first of `candidates` that is a regular file (defaultSoundFonts() when empty), or "".
    [[nodiscard]] static std::string find(const std::vector<std::string>& candidates = {});

    enum class Presets { Select, Leave };
    // Loads the whole file at `path` into `synth` (the tests compare the program's synths with it) and,
    // with Presets::Select, selects the default presets on every channel (with dynamic sample loading
    // that reads their samples); the font id, or -1 when it could not be loaded. Blocks while another
    // load runs. Call it before the synth is rendered anywhere.
    [[nodiscard]] static int load(fluid_synth_t* synth, const std::string& path, Presets presets = Presets::Select);

    // A synth whose SoundFont loads go through the library's file access, as loadPreset() needs; null
    // when FluidSynth cannot make one. Deleted with deleteSynth().
    [[nodiscard]] static fluid_synth_t* newSynth(fluid_settings_t* settings);
    // Loads the preset `program` of `bank` from the file at `path`, which `index` describes, into a synth
    // made by newSynth() as a SoundFont holding that preset alone, and pins it (reading its samples unless
    // the cache holds them); the font id, or -1. Selects nothing. Off the audio thread, while nothing
    // renders `synth`.
    [[nodiscard]] static int loadPreset(fluid_synth_t* synth, const std::string& path, const SoundFontIndex& index,
        int bank, int program);
    // Unpins and unloads a font from loadPreset(); no channel may have its preset selected, and no voice
    // may still play its samples.
    static void unloadPreset(fluid_synth_t* synth, int fontId, int bank, int program);

    // Holds the lock that loads, pins, unpins and deletions take, for other FluidSynth calls that may
    // read or free samples (a program change or reset selecting a preset that is not pinned).
    [[nodiscard]] static std::unique_lock<std::mutex> lock();

    // Says once per process, in one line on standard error, that the built-in sound stays silent,
    // why (`reason`) and which package brings a SoundFont. Later calls print nothing.
    static void reportUnusable(const std::string& reason);

    // Deletes a synth whose SoundFont came from load() (null is ignored); blocks while a load runs.
    static void deleteSynth(fluid_synth_t* synth);

    // Bytes load() has read from SoundFont files so far, for tests and benchmarks to tell a load
    // that read the samples from one that found them in the cache.
    [[nodiscard]] static std::uint64_t bytesRead();
    // The same, counting only what was read on the calling thread: none on an audio thread.
    [[nodiscard]] static std::uint64_t bytesReadOnThisThread();
};

} // namespace synth
