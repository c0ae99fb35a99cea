#pragma once
// One playback stream of the sound server (PulseAudio, or PipeWire through its PulseAudio service); owned by
// the GUI thread. The stream runs on a thread of its own (its main loop), which renders the sources.
//
// Why the server's own API rather than SDL: SDL neither reports underruns nor lets a stream change its
// buffer while it plays, and both are what a keyboard stream needs to find the lowest latency the system
// sustains. The stream also carries the program's name, icon and role to the mixer, is paused (corked)
// while every source is idle, and comes back by itself when the server restarts.
//
// Threads: the GUI thread adds and removes sources (SourceMixer) and wakes the stream (an atomic flag and
// pa_mainloop_wakeup); it never takes a lock that the stream's thread holds. Everything that talks to the
// server runs on the stream's thread.

#include "platform/audio/AudioOutput.h"
#include "platform/audio/LatencyController.h"
#include "platform/audio/LatencyLog.h"
#include "platform/audio/SourceMixer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

struct pa_context;
struct pa_mainloop;
struct pa_stream;
struct pa_time_event;
struct pa_mainloop_api;
struct timeval;

namespace audio {

class PulseOutput final : public AudioOutput {
public:
    struct Options {
        OutputRole role = OutputRole::Accompaniment;
        int sampleRate = 48000;
        // The server to use; empty means the default one (PULSE_SERVER, the user's runtime folder).
        std::string server;
        // Keyboard: where the buffer starts and the bounds it moves in.
        LatencyController::Options latency;
        // Accompaniment: the fixed buffer. Longer than the longest stalls measured on a busy machine
        // (about 160 ms); a pause or a stop is heard within it.
        double accompanimentBufferMs = 300.0;
        // Print a line to standard error when the stream's latency changes.
        bool logLatency = true;
    };

    // Connects and starts the stream; nullptr when no server answers. Blocks only while connecting.
    [[nodiscard]] static std::unique_ptr<PulseOutput> open(const Options& options);
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    int sampleRate() const override { return m_options.sampleRate; }
    int bufferFrames() const override { return m_chunkFrames; }
    [[nodiscard]] bool addSource(AudioSource* source) override;
    void removeSource(AudioSource* source) override;
    void wake() noexcept override;
    void cut() noexcept override;

    // Any thread. The stream's latency in force: the buffer the server granted, the wait for a block and
    // the server's own latency; 0 until the first report.
    double latencyMs() const { return m_latencyUs.load() / 1000.0; }
    // Any thread. Underruns the server reported, connections made (1 until the server restarts), and
    // whether the stream is paused because every source is idle.
    long long underruns() const { return m_underruns.load(); }
    int connections() const { return m_connections.load(); }
    bool corked() const { return m_corked.load(); }

private:
    explicit PulseOutput(const Options& options);
    void run();
    void connect();
    void teardown();
    void scheduleReconnect();
    void createStream();
    void applyBuffer();
    void reportLatency();
    void onWritable(std::size_t bytes);
    [[nodiscard]] bool mayWait(std::size_t writableBytes) const;
    [[nodiscard]] long long waitFloorFrames() const;
    void retryShortly();
    void tryCut();
    void cutNow(bool timingFresh);
    // Renders up to `bytes` into the stream, the first write placed by `offset` and `seek`; the frames
    // written. Sets `waiting` when a source was not ready (and nothing more was rendered), clears `idle`
    // when a source was not idle.
    long long writeRendered(std::size_t bytes, SourceMixer::Wait wait, std::int64_t offset, int seek, bool& idle,
                            bool& waiting);
    void onUnderflow();
    void setCorked(bool corked);
    void settle(bool connected);

    static void contextState(pa_context* context, void* self);
    static void streamState(pa_stream* stream, void* self);
    static void streamWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void streamUnderflow(pa_stream* stream, void* self);
    static void reconnectDue(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* self);
    static void retryDue(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* self);

    const Options m_options;
    const int m_chunkFrames;
    SourceMixer m_mixer;

    // Stream thread only.
    pa_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_time_event* m_reconnect = nullptr;
    pa_time_event* m_retry = nullptr; // armed while a source is not ready to start (see onWritable)
    std::optional<LatencyController> m_controller; // keyboard only
    bool m_cutPending = false; // a cut waits for the sources to be ready
    bool m_cutAsked = false;   // and then for the server's read index
    long long m_idleFrames = 0;
    long long m_reportDueFrames = 0; // frames to play before the next latency query
    bool m_logPending = false;
    bool m_everConnected = false;

    std::optional<LatencyLog> m_log;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_wakeRequested{false};
    std::atomic<bool> m_cutRequested{false};
    std::atomic<bool> m_corked{false};
    std::atomic<long long> m_latencyUs{0};
    std::atomic<long long> m_underruns{0};
    std::atomic<int> m_connections{0};
    // Set by the stream thread once the first connection has worked (1) or failed (2).
    std::atomic<int> m_opened{0};
};

} // namespace audio
