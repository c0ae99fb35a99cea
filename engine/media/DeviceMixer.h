#pragma once
// The engine's audio source: mixes every open device. The audio thread owns the devices' playing
// state; the engine's side (whichever thread holds the media engine's lock: the GUI thread, or the keeper
// of its songs' synths) owns the devices themselves and steers them with commands.

#include "engine/media/DevicePlayer.h"
#include "engine/SpscRing.h"
#include "platform/audio/AudioSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace media {

// The engine's side sends small command records through a lock-free ring; the audio thread applies them
// at the start of each block, then renders every attached device, so it never waits and never skips a
// device. Devices answer through their own atomics (mode, position), and the mixer publishes how many
// commands it has applied, so the engine's side knows whether what it reads already reflects its last
// command. A closed device goes back through a second ring and is destroyed on the engine's side.
//
// When no output renders the mixer (it was never added, or has been removed so that the callback no
// longer touches it), the engine's side may apply the commands itself with applyCommands().
class DeviceMixer final : public audio::AudioSource {
public:
    static constexpr int kSlots = 16;

    struct Command {
        enum class Op : uint8_t { Attach, Play, Pause, Resume, Stop, Seek, Volume, LendSynth, Close };
        Op op = Op::Stop;
        uint8_t slot = 0;
        uint32_t token = 0;    // Play, Seek: what the player's prepareSeek() returned
        int64_t ms = -1;       // Play (-1: from where it is), Seek
        int16_t left = 1000;   // Volume
        int16_t right = 1000;
        DevicePlayer* player = nullptr;              // Attach
        fluid_synth_t* synth = nullptr;              // LendSynth: the synth to play through from now on, or none
        const synth::PresetFonts* presets = nullptr; // LendSynth: the presets loaded in it
    };

    // `sampleRate`: the rate of the output that renders the mixer.
    explicit DeviceMixer(int sampleRate);
    ~DeviceMixer() override;

    // Applies the commands that wait, then asks the playing devices.
    [[nodiscard]] bool ready(int frames) noexcept override;
    // Steps every device back, before the commands that wait are applied: a command posted since the
    // frames were rendered then acts from what was heard.
    void rewind(int frames) noexcept override;
    void render(float* out, int frames) noexcept override;
    // Rendering side, after render(): no device has played for kQuietSeconds, long enough for what a
    // stopped song leaves ringing (its synth's reverb) to fade. Whoever posts a command wakes the output.
    [[nodiscard]] bool idle() const noexcept override { return m_quietFrames >= m_quietLimit; }

    // Engine side. Takes the device and queues its attachment; its slot, or -1 (and the device is left
    // with the caller) when every slot is taken or the ring is full.
    [[nodiscard]] int attach(std::unique_ptr<DevicePlayer>&& player);
    // Engine side. Queues a command; false when the ring is full (nothing is queued then: apply the
    // waiting commands first).
    [[nodiscard]] bool post(const Command& command);
    // Engine side. The number of commands posted so far, and of those applied on the rendering side;
    // once applied() reaches a command's number, the devices' atomics show its effect.
    [[nodiscard]] uint64_t posted() const { return m_posted; }
    [[nodiscard]] uint64_t applied() const { return m_applied.load(std::memory_order_acquire); }
    // Engine side. Destroys the devices that came back from the rendering side after a Close, calling
    // `freed(slot)` for each first; their slots are free again afterwards.
    template <typename F>
    void collect(F&& freed)
    {
        while (const auto slot = m_returned.pop()) {
            m_owned[*slot].reset();
            freed(static_cast<int>(*slot));
        }
    }
    [[nodiscard]] DevicePlayer* player(int slot) const { return m_owned[static_cast<size_t>(slot)].get(); }

    // The rendering side's command loop; the engine's side may call it only while no output renders the mixer.
    void applyCommands() noexcept;

private:
    void apply(const Command& c) noexcept;

    static constexpr size_t kCommands = 64;
    engine::SpscRing<Command, kCommands> m_commands; // engine side -> rendering side
    engine::SpscRing<uint8_t, kSlots> m_returned;     // rendering side -> engine side: closed slots
    std::array<DevicePlayer*, kSlots> m_playing{}; // rendering side's view
    std::atomic<uint64_t> m_applied{0};
    uint64_t m_appliedCount = 0;                   // rendering side
    static constexpr int64_t kQuietSeconds = 3;
    const int64_t m_quietLimit;                    // kQuietSeconds in frames
    int64_t m_quietFrames = 0;                     // rendering side: frames since a device last played
    uint64_t m_posted = 0;                         // engine side
    std::array<std::unique_ptr<DevicePlayer>, kSlots> m_owned; // engine side; null = free slot
};

} // namespace media
