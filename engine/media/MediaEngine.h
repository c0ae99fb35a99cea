#pragma once
// The media command service over real devices (audio files, MIDI songs); owned by the GUI thread.
//
// The table of open devices behind the command strings. The keeper thread of the songs' synths
// (SequencerSynths) enters it too, under its lock. Playback runs in a DeviceMixer rendered by the audio
// output's callback.

#include "engine/media/DeviceMixer.h"
#include "engine/media/SequencerSynths.h"
#include "platform/audio/ClockOutput.h"
#include "platform/media/MediaCommand.h"
#include "platform/media/MediaService.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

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
    void close(const std::string& alias);
    [[nodiscard]] MediaError openSequencer(std::string_view path, std::unique_ptr<DevicePlayer>& player);
    [[nodiscard]] MediaError openAudioFile(std::string_view path, std::unique_ptr<DevicePlayer>& player);

    // Everything below belongs to whichever of the GUI thread and the synths' keeper holds m_mutex.
    std::mutex m_mutex;
    std::unique_ptr<audio::ClockOutput> m_clock;
    audio::AudioOutput* m_output;
    DeviceMixer m_mixer;
    SequencerSynths m_synths;
    std::map<std::string, Device> m_devices;
    bool m_sourceAdded = false;
};

// The program's own media service. Playback is mixed into `output`. With a null `output` the engine runs
// its own silent clock, so every command still works and positions advance in real time.
[[nodiscard]] std::unique_ptr<MediaService> createMediaEngine(audio::AudioOutput* output);

} // namespace media
