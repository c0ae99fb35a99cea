#pragma once
// Plays a parsed MIDI song through its own FluidSynth instance; render() on the audio thread,
// transport on the GUI thread while held (see DevicePlayer).

#include "platform/audio/FluidSetup.h"
#include "platform/audio/PresetFonts.h"
#include "platform/media/ChaseState.h"
#include "platform/media/DevicePlayer.h"
#include "platform/media/MidiSong.h"
#include "platform/media/ReplayBuffer.h"

#include <fluidsynth/types.h>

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

    // GUI thread, held. `synth` is lent by the caller (a SynthPool) and must outlive the player, as
    // must `presets`, the presets loaded in it (null when it has no SoundFont): a program change to any
    // other preset is left out rather than have FluidSynth select what it does not hold.
    void attachSynth(fluid_synth_t* synth, const audio::fluid::PresetFonts* presets);

    // Any thread. Whether the player was stopped at the end of its last block with nothing left ringing
    // in its synth (or with no synth): the synth can then go back until the next play.
    [[nodiscard]] bool resting() const noexcept { return m_resting.load(std::memory_order_acquire); }
    [[nodiscard]] const MidiSong& song() const { return *m_song; }

private:
    [[nodiscard]] int64_t eventFrame(size_t index) const noexcept;
    void dispatch(const MidiSong::Event& e) noexcept;
    void programChange(int channel, int program) noexcept;
    [[nodiscard]] bool pinned(audio::fluid::PresetTracker::Request request) const noexcept;
    // Brings the synth to the state the song has at the cursor; bounded work (see ChaseIndex).
    void chase();
    // Whether what is rendered is the song playing, kept to be played again, or what rings on after it.
    enum class Keep { Yes, No };
    void renderSynth(float* out, int frames, Keep keep) noexcept;
    void publishPosition() noexcept;

    static constexpr int kChunkFrames = 256;

    std::unique_ptr<const MidiSong> m_song;
    const ChaseIndex m_chaseIndex;
    ChaseState m_chaseState; // the rendering side's, filled by each chase
    fluid_synth_t* m_synth = nullptr;
    const audio::fluid::PresetFonts* m_presets = nullptr;
    // Whoever drives the synth (the audio thread, or the GUI thread while it holds the device).
    audio::fluid::PresetTracker m_tracker;
    audio::fluid::IdleGate m_gate;
    int m_rate;
    int64_t m_lengthFrames;
    int64_t m_cursor = 0;  // output frames since the start of the song
    size_t m_next = 0;     // first event not yet sent
    bool m_needsChase = true;
    std::atomic<bool> m_resting{true};
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::vector<float> m_interleaved;
    ReplayBuffer m_replay;
    int64_t m_quietTail = 0; // output frames rendered since the song last played a frame
};

} // namespace media
