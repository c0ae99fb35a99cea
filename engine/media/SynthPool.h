#pragma once
// FluidSynth instances for the sequencer devices, sharing one SoundFont's samples; used under the media
// engine's lock, by the GUI thread and by the keeper of the songs' synths (SequencerSynths).

#include "engine/synth/FluidTypes.h"
#include "engine/synth/PresetFonts.h"
#include "engine/synth/PresetTracker.h"

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media {

class MidiSong;

// A sequencer's synth is made when the song plays, not when it is opened, and destroyed when it comes back:
// the default tune is opened at start-up and often never played, and an idle synth still holds its
// voices, its effects and the drum kit that a reset selects. Its presets are loaded one by one as fonts of
// their own (synth::PresetFonts), as the keyboard's synthesizer loads its instruments: every preset
// the song can select is loaded and pinned before the synth is lent, so that the sequencer's program
// changes on the audio thread find their zones and samples in memory, and the synth holds nothing else.
// Every load goes through synth::SoundFontLibrary, so the samples are shared with every other synth of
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

    // The presets loaded in a synth of this pool, which are all its sequencer may select; null for a
    // synth the pool does not know or one without a SoundFont.
    [[nodiscard]] const synth::PresetFonts* presets(fluid_synth_t* synth) const;

    // Every preset that `song` can make a synth select and play from, as FluidSynth resolves bank and drum
    // channel: its program changes, and the defaults a reset selects on channels that play without one.
    [[nodiscard]] static std::vector<synth::PresetTracker::Request> requests(const MidiSong& song);

    [[nodiscard]] static std::string findSoundFont();

private:
    struct Synth {
        fluid_settings_t* settings = nullptr;
        std::optional<synth::PresetFonts> presets;
    };

    fluid_synth_t* lend(const std::vector<synth::PresetTracker::Request>& requests);
    fluid_synth_t* create();
    void destroy(fluid_synth_t* synth);

    int m_sampleRate;
    std::string m_soundFont;
    std::shared_ptr<const synth::SoundFontIndex> m_index; // read at the first play
    std::map<fluid_synth_t*, Synth> m_synths;
};

} // namespace media
