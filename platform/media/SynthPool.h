#pragma once
// FluidSynth instances for the sequencer devices, sharing one SoundFont's samples; GUI thread.

#include "platform/audio/FluidSetup.h"

#include <fluidsynth/types.h>

#include <future>
#include <map>
#include <string>
#include <vector>

namespace media {

class MidiSong;

// A sequencer's synth is made when the song plays, not when it is opened, and destroyed when it comes back:
// the default tune is opened at start-up and often never played, and a synth with the General MIDI
// font's tables costs some 12 MB before any sample. Making one takes about 60 ms on the GUI thread at
// that first play. Its samples are read per preset (dynamic sample loading): every preset the song can
// select is pinned before the synth is lent, so that the sequencer's program changes on the audio thread
// find their samples loaded.
// Every load goes through audio::SoundFontLibrary, so the samples are shared with every other synth of
// the process that holds the same preset (the keyboard's piano above all).
class SynthPool {
public:
    // An empty path means the first General MIDI SoundFont found in the usual places.
    explicit SynthPool(int sampleRate, std::string soundFontPath = {});
    ~SynthPool();
    SynthPool(const SynthPool&) = delete;
    SynthPool& operator=(const SynthPool&) = delete;

    // A new synth at the pool's sample rate with what `song` needs pinned, made when the future is
    // first waited for. It is silent when no SoundFont could be loaded, and null only when FluidSynth
    // cannot make a synth at all. Every future acquired must come back through release().
    [[nodiscard]] std::shared_future<fluid_synth_t*> acquire(const MidiSong& song);
    // Takes a synth back and destroys it (one never made costs nothing); it must no longer be rendered
    // anywhere.
    void release(const std::shared_future<fluid_synth_t*>& synth);

    // The presets pinned in a synth of this pool, which are all its sequencer may select; null for a
    // synth the pool does not know.
    [[nodiscard]] const audio::fluid::PinnedPresets* pinned(fluid_synth_t* synth) const;

    // Every preset that `song` can make a synth select, as FluidSynth resolves bank and drum channel.
    [[nodiscard]] static std::vector<audio::fluid::PresetTracker::Request> requests(const MidiSong& song);

    [[nodiscard]] static std::string findSoundFont();

private:
    struct Synth {
        fluid_settings_t* settings = nullptr;
        int fontId = -1;
        audio::fluid::PinnedPresets pinned;
    };

    fluid_synth_t* lend(const std::vector<audio::fluid::PresetTracker::Request>& requests);
    fluid_synth_t* create();
    void destroy(fluid_synth_t* synth);

    int m_sampleRate;
    std::string m_soundFont;
    std::map<fluid_synth_t*, Synth> m_synths;
};

} // namespace media
