#pragma once
// The media command service over real devices: audio files and a MIDI sequencer; GUI thread, and a
// keeper thread of its own that takes back the synths of songs that have stopped and rung out. Playback
// runs in a DeviceMixer rendered by the audio output's callback.

#include "engine/media/DeviceMixer.h"
#include "engine/media/SynthPool.h"
#include "platform/audio/ClockOutput.h"
#include "platform/media/MediaCommand.h"
#include "platform/media/MediaService.h"

#include <array>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace media {

class MediaEngine final : public MediaService {
public:
    // `output` may be null: the engine then plays against a clock output of its own.
    explicit MediaEngine(audio::AudioOutput* output);
    ~MediaEngine() override;
    MediaEngine(const MediaEngine&) = delete;
    MediaEngine& operator=(const MediaEngine&) = delete;

    [[nodiscard]] uint32_t open(std::string_view deviceType, std::string_view element, std::string_view alias) override;
    [[nodiscard]] uint32_t sendString(std::string_view command, std::string& reply) override;

    // The source that the engine adds to its output while a device is open; tests render it directly.
    [[nodiscard]] audio::AudioSource& source() { return m_mixer; }

    // For tests and benchmarks that pull the output themselves: applies every command sent so far and
    // waits until each device has read ahead as far as it goes, so what is pulled next does not
    // depend on how fast the streaming workers happen to run.
    void settle();

private:
    using Mode = DevicePlayer::Mode;

    struct Device {
        int slot = -1;
        DevicePlayer* player = nullptr; // owned by m_mixer
        // Sequencer devices: the synth lent by m_synths, given to the player at a play and taken back
        // once the song has stopped and rung out (a synth holds some 25 MB: its instruments, drum kit, voices).
        std::shared_future<fluid_synth_t*> synth;
        bool synthAttached = false;
        // A synth taken back on the rendering side by command number `detachCommand`, released once
        // that command has been applied.
        std::shared_future<fluid_synth_t*> detaching;
        uint64_t detachCommand = 0;
        int volumeLeft = 1000;
        int volumeRight = 1000;
        // What the device's last command leads to, shown until the mixer has applied it.
        uint64_t lastCommand = 0;
        Mode mode = Mode::Stopped;
        int64_t positionMs = 0;
    };

    [[nodiscard]] MediaError run(const MediaCommand& c, Device& d, std::string& reply);
    [[nodiscard]] Mode modeOf(const Device& d) const;
    [[nodiscard]] int64_t positionOf(const Device& d) const;
    void post(Device& d, DeviceMixer::Command c);
    void detachMixer();
    // False when the output has no room for the mixer: nothing would play.
    [[nodiscard]] bool attachMixer();
    void applyWaitingCommands();
    void collect();
    void returnRestingSynths();
    [[nodiscard]] bool holdsSynths() const;
    void startKeeper();
    void keep();
    void close(const std::string& alias);
    [[nodiscard]] MediaError openSequencer(std::string_view path, std::unique_ptr<DevicePlayer>& player,
                                           std::shared_future<fluid_synth_t*>& synth);
    [[nodiscard]] MediaError openAudioFile(std::string_view path, std::unique_ptr<DevicePlayer>& player);

    std::unique_ptr<audio::ClockOutput> m_clock;
    audio::AudioOutput* m_output;
    DeviceMixer m_mixer;
    std::unique_ptr<SynthPool> m_synths; // made at the first sequencer open
    std::map<std::string, Device> m_devices;
    // Synths of closed devices, released once their player is back from the rendering side.
    std::array<std::shared_future<fluid_synth_t*>, DeviceMixer::kSlots> m_closingSynths;
    bool m_sourceAdded = false;

    // Everything above belongs to whichever of the GUI thread and the keeper holds m_mutex. Nobody calls
    // the engine once a song has ended (the progress display stops asking), so the keeper looks a few
    // times a second, while some sequencer holds a synth, whether its song has stopped and rung out.
    std::mutex m_mutex;
    std::condition_variable m_keeperWake;
    bool m_stopKeeper = false;
    std::thread m_keeper; // started at the first play of a sequencer
};

// The program's own media service. Playback is mixed into `output`. With a null `output` the engine runs
// its own silent clock, so every command still works and positions advance in real time.
[[nodiscard]] std::unique_ptr<MediaService> createMediaEngine(audio::AudioOutput* output);

} // namespace media
