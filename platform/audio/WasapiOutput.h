#pragma once
// One shared-mode stream of the Windows audio engine (WASAPI) on the default playback device; owned by
// the GUI thread. The stream runs on a thread of its own, woken by the engine's event once per period,
// which renders the sources.
//
// The keyboard's stream asks for the engine's smallest period (IAudioClient3, where the system has it)
// and keeps only as much sound queued as its LatencyController allows: the device buffer is larger, so
// the controller moves the latency without opening the stream again. The engine reports no underruns,
// so the stream counts one when it wakes, or its sources finish rendering, later than what it had
// queued lasted. While every source is idle the stream is stopped and its thread waits on the wake
// event alone, taking no CPU.
//
// Threads: the GUI thread adds and removes sources (SourceMixer) and wakes the stream (an atomic flag
// and an event); it never takes a lock that the stream's thread holds. Everything that talks to the
// engine runs on the stream's thread.

#include "platform/audio/AudioOutput.h"
#include "platform/audio/LatencyController.h"
#include "platform/audio/LatencyLog.h"
#include "platform/audio/SourceMixer.h"

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace audio {

class WasapiOutput final : public AudioOutput {
public:
    struct Options {
        OutputRole role = OutputRole::Accompaniment;
        // Keyboard: where the queue starts and the bounds it moves in; its floor is the engine's period.
        LatencyController::Options latency;
        // Accompaniment: the sound kept queued, long enough to ride out a busy machine's stalls.
        double accompanimentBufferMs = 300.0;
        // Print a line to standard error when the latency changes (from a thread of the log's own).
        bool logLatency = true;
    };

    // Opens the default playback device and starts the stream; nullptr when there is none or it refuses
    // every format tried. Blocks only while opening.
    [[nodiscard]] static std::unique_ptr<WasapiOutput> open(const Options& options);
    ~WasapiOutput() override;
    WasapiOutput(const WasapiOutput&) = delete;
    WasapiOutput& operator=(const WasapiOutput&) = delete;

    // The device's mixing rate when the stream opened; kept if a later device mixes at another (the
    // engine then converts).
    int sampleRate() const override { return m_sampleRate.load(); }
    int bufferFrames() const override { return kChunkFrames; }
    bool addSource(AudioSource* source) override;
    void removeSource(AudioSource* source) override;
    void wake() noexcept override;

    // Any thread. The engine's period in frames, and whether the stream was opened at it through
    // IAudioClient3 (false: through IAudioClient at the engine's default period).
    int periodFrames() const { return m_periodFrames.load(); }
    bool lowLatencyClient() const { return m_lowLatencyClient.load(); }
    // Any thread. The latency in force: the queue, one period and the device's own latency.
    double latencyMs() const { return m_latencyUs.load() / 1000.0; }
    // Any thread. Underruns seen, streams opened (more than 1 after the device went away and came
    // back), whether the stream is stopped because every source is idle, and frames rendered so far.
    long long underruns() const { return m_underruns.load(); }
    int connections() const { return m_connections.load(); }
    bool paused() const { return m_paused.load(); }
    long long renderedFrames() const { return m_rendered.load(); }

    static constexpr int kChunkFrames = 256;

private:
    struct Stream;

    explicit WasapiOutput(const Options& options);
    void run();
    bool openStream();
    void closeStream();
    bool service();
    bool ranDry(long long fromTicks, long long toTicks, long long queuedFrames) const;
    void underrun();
    bool write(unsigned frames);
    void pause();
    bool resume();
    int targetFrames() const;
    void publishLatency();
    void settle(bool opened);

    const Options m_options;
    SourceMixer m_mixer;

    // Stream thread only.
    std::unique_ptr<Stream> m_stream;
    std::optional<LatencyController> m_controller; // keyboard only
    std::optional<LatencyLog> m_log;
    long long m_idleFrames = 0;
    long long m_lastWriteTicks = 0; // performance counter when the last write ended; 0 before the first
    long long m_queuedAfterWrite = 0;
    long long m_ticksPerSecond = 1;
    bool m_logPending = false;
    bool m_ordinaryOnly = false; // the queue outgrew the low-latency stream's buffer

    void* m_wakeEvent = nullptr; // auto-reset: wake() and the destructor set it
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_wakeRequested{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_lowLatencyClient{false};
    std::atomic<int> m_sampleRate{0};
    std::atomic<int> m_periodFrames{0};
    std::atomic<long long> m_latencyUs{0};
    std::atomic<long long> m_underruns{0};
    std::atomic<long long> m_rendered{0};
    std::atomic<int> m_connections{0};
    // Set by the stream thread once the first open has worked (1) or failed (2).
    std::atomic<int> m_opened{0};
};

} // namespace audio
