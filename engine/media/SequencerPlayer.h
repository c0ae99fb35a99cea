#pragma once
// Plays a parsed MIDI song through a FluidSynth synth of its own; owned by the thread that renders it
// (the audio thread once attached to a DeviceMixer, where the transport runs too: see DevicePlayer).

#include "engine/media/ChaseState.h"
#include "engine/media/DevicePlayer.h"
#include "engine/media/MidiSong.h"
#include "engine/media/ReplayBuffer.h"
#include "engine/synth/FluidTypes.h"
#include "engine/synth/PresetFonts.h"
#include "engine/synth/PresetTracker.h"
#include "engine/synth/SynthRenderer.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace media {

class SequencerPlayer final : public DevicePlayer {
public:
    // The synth comes later through attachSynth(); until then, or when it stays null, the song runs
    // silently.
    SequencerPlayer(std::unique_ptr<const MidiSong> song, int outputRate);

    void render(float* out, int frames) noexcept override;
    // Plays again what it played (a synthesizer cannot go back), then renders on.
    void rewind(int64_t frames) noexcept override;
    [[nodiscard]] int64_t lengthMs() const override { return m_song->lengthMs(); }
    void seek(int64_t ms) override;
    void play() override;
    void pause() override;
    void stop() override;

    // `synth` is lent by the caller (a SynthPool) and must outlive its use here, as must `presets`, the
    // presets loaded in it (null when it has no SoundFont): a program change to any other preset is left
    // out rather than have FluidSynth select what it does not hold. The song is brought to its state at
    // its place in the new synth when it plays (see chase()).
    void attachSynth(fluid_synth_t* synth, const synth::PresetFonts* presets) override;

    // Any thread. Whether the player was stopped at the end of its last block with nothing left ringing
    // in its synth (or with no synth): the synth can then go back until the next play.
    [[nodiscard]] bool resting() const noexcept { return m_resting.load(std::memory_order_acquire); }
    [[nodiscard]] const MidiSong& song() const { return *m_song; }

private:
    [[nodiscard]] int64_t eventFrame(size_t index) const noexcept;
    void dispatch(const MidiSong::Event& e) noexcept;
    void programChange(int channel, int program) noexcept;
    [[nodiscard]] bool pinned(synth::PresetTracker::Request request) const noexcept;
    // Brings the synth to the state the song has at the cursor; bounded work (see ChaseIndex).
    void chase();
    // Whether what is rendered is the song playing, kept to be played again (at most kChunkFrames frames
    // at a time), or what rings on after it.
    enum class Keep { Yes, No };
    void renderSynth(float* out, int frames, Keep keep) noexcept;
    void publishPosition() noexcept;

    static constexpr int kChunkFrames = 256;

    std::unique_ptr<const MidiSong> m_song;
    const ChaseIndex m_chaseIndex;
    ChaseState m_chaseState; // the rendering side's, filled by each chase
    fluid_synth_t* m_synth = nullptr;
    const synth::PresetFonts* m_presets = nullptr;
    // Whoever drives the synth's.
    synth::PresetTracker m_tracker;
    synth::SynthRenderer m_renderer;
    int m_rate;
    int64_t m_lengthFrames;
    int64_t m_cursor = 0;  // output frames since the start of the song
    size_t m_next = 0;     // first event not yet sent
    bool m_needsChase = true;
    std::atomic<bool> m_resting{true};
    std::array<float, 2 * kChunkFrames> m_dry{}; // what the song played, before the volume
    ReplayBuffer m_replay;
    int64_t m_quietTail = 0; // output frames rendered since the song last played a frame
};

} // namespace media
