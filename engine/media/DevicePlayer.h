#pragma once
// One open device's playback, owned by the audio thread once attached to a DeviceMixer: render() and
// the transport calls run there (the mixer applies the engine's commands at the start of a block), or
// on the engine's side while no output renders the mixer. Mode and position are atomics that the
// engine's side reads back; the player is made and destroyed there (see DeviceMixer).

#include "engine/synth/FluidTypes.h"

#include <atomic>
#include <cstdint>

namespace synth {
class PresetFonts;
}

namespace media {

class DevicePlayer {
public:
    enum class Mode { Stopped, Playing, Paused };

    virtual ~DevicePlayer() = default;

    // Adds `frames` stereo frames, scaled by the device volume, to `out`. Real-time code: no
    // allocation, lock, I/O or logging. Reaching the end leaves the device stopped at its end.
    virtual void render(float* out, int frames) noexcept = 0;

    // On the thread that renders, before render(): whether the device has what its next `frames` frames
    // need (see audio::AudioSource::ready).
    [[nodiscard]] virtual bool ready(int /*frames*/) noexcept { return true; }

    // On the thread that renders: the last `frames` output frames rendered will not be heard (see
    // audio::AudioSource::rewind). The player steps back over what it added to them, as far as it can, so
    // that what it renders next follows what was heard: its position then says what was heard.
    virtual void rewind(int64_t /*frames*/) noexcept {}

    // Fixed when the player is made; any thread.
    [[nodiscard]] virtual int64_t lengthMs() const = 0;

    // Transport, on the thread that renders. seek() clamps to 0..length and keeps the mode.
    virtual void seek(int64_t ms) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    // A seek in two halves, for players that read ahead on a thread of their own: prepareSeek() runs
    // on the GUI thread when the command is sent and starts the reading at once; seekPrepared() runs
    // with the command on the rendering thread and is given what prepareSeek() returned.
    [[nodiscard]] virtual uint32_t prepareSeek(int64_t /*ms*/) { return 0; }
    virtual void seekPrepared(int64_t ms, uint32_t /*token*/) noexcept { seek(ms); }
    // GUI thread, for tests and benchmarks: returns once whatever the player reads ahead is read.
    virtual void waitUntilBuffered() const {}

    // On the thread that renders: the synth that the device plays through from now on (lent by the engine,
    // which keeps it alive until it has taken it back) with the presets loaded in it, or none (null).
    // Devices that play no synth ignore it.
    virtual void attachSynth(fluid_synth_t* /*synth*/, const synth::PresetFonts* /*presets*/) {}

    [[nodiscard]] Mode mode() const { return m_mode.load(std::memory_order_acquire); }
    [[nodiscard]] int64_t positionMs() const { return m_positionMs.load(std::memory_order_acquire); }

    // Volume per channel, 0..1000 (1000 = unchanged); any thread.
    void setVolume(int left, int right)
    {
        m_gainLeft.store(static_cast<float>(left) / 1000.0f, std::memory_order_relaxed);
        m_gainRight.store(static_cast<float>(right) / 1000.0f, std::memory_order_relaxed);
    }

protected:
    std::atomic<Mode> m_mode{Mode::Stopped};
    std::atomic<int64_t> m_positionMs{0};
    std::atomic<float> m_gainLeft{1.0f};
    std::atomic<float> m_gainRight{1.0f};
};

} // namespace media
