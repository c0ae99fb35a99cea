#pragma once
// One playback stream of a PipeWire server, through its own API; owned by the GUI thread. A control thread
// of its own talks to the server, and PipeWire's data thread plays the sound.
//
// Why beside the PulseAudio output: on PipeWire the PulseAudio service grants a quantum of its own whatever
// the stream asks (16 ms for a request of 5-7 ms) and tells the stream of few of its dropouts, so the
// keyboard's latency can neither be chosen nor follow the machine. A native stream sets its node's latency
// itself and sees every graph cycle it misses.
//
// The keyboard's sources are rendered in the data thread, each cycle, at the latency the LatencyController
// chooses. The accompaniment's are rendered ahead by the control thread into a ring of 300 ms, which the
// data thread only copies from: as on PulseAudio, where the server holds that much, the accompaniment rides
// out a busy machine, and while a source is not ready (a file's first chunks after a seek) the ring plays
// on and no silence goes into the stream; and its rendering, which may come in large blocks, never delays
// the graph's cycle, which the keyboard's stream shares. A cut() (a transport or volume command) drops what
// the ring holds: the sources step back over it and render anew, and the data thread goes over to the new
// frames at its next cycle that they fill, so the change is heard within a cycle or two of the graph.
//
// Threads: the GUI thread adds and removes sources (SourceMixer) and wakes the stream (an atomic flag and an
// event of the control loop). The control thread owns the context, the core, the stream, the
// LatencyController and the timers. PipeWire's data thread calls onProcess(): it mixes (keyboard) or copies
// from the ring (accompaniment), counts missed cycles and played frames in atomics, and signals the control
// loop's event; it never allocates, locks, logs or waits.

#include "platform/audio/AudioOutput.h"
#include "platform/audio/FrameRing.h"
#include "platform/audio/LatencyController.h"
#include "platform/audio/LatencyLog.h"
#include "platform/audio/SourceMixer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct pw_context;
struct pw_core;
struct pw_loop;
struct pw_registry;
struct pw_stream;
struct spa_source;

namespace audio {

class PipeWireOutput final : public AudioOutput {
public:
    struct Options {
        OutputRole role = OutputRole::Accompaniment;
        int sampleRate = 48000;
        // The server to use; empty means the default one (PIPEWIRE_REMOTE, else the user's pipewire-0).
        std::string remote;
        // Keyboard: where the node's latency starts and the bounds it moves in. The server rounds a request
        // down to a power of two frames and grants at most its largest quantum (2048 frames by default), so
        // the ladder ends there; it starts at 256 frames, as below that every other stream of the graph
        // would have to run at our pace too. It starts at the bottom rather than safe above it and coming
        // down: each change of quantum clicks every stream of the graph (PipeWire 0.3.65: a gap or a jump
        // of some milliseconds), so a warm-up would itself be the click it is meant to spare, and the data
        // thread is a real-time one, which the program's busy start does not hold up.
        LatencyController::Options latency = keyboardLatency();
        // Accompaniment: the latency its node asks for (the graph runs at the smallest any node asks for), and
        // how far ahead it renders: longer than the longest stalls measured on a busy machine (about 160 ms).
        // A cut is heard a cycle or two of the graph after it: measured from the click, 1-39 ms at 512
        // frames, 13-53 ms at 1024, 30-80 ms at 2048.
        double accompanimentLatencyMs = 10.7;
        double accompanimentBufferMs = 300.0;
        // Print a line to standard error when the stream's latency changes.
        bool logLatency = true;
        // Once it has sounded, the stream pauses only after this long without sound. While it runs, the graph
        // keeps the quantum we ask for, so the next note needs neither a resume nor the end of a longer
        // cycle that another stream asked for (up to 43 ms), and the other streams of the graph hear no
        // change of quantum (PipeWire 0.3.65 clicks every stream of a graph at each change). A stream that
        // has played only silence since it started or resumed pauses at once.
        int pauseAfterIdleMs = 10000;
        // How long open() waits for the server to take the stream before it gives up.
        int openTimeoutMs = 5000;

        static LatencyController::Options keyboardLatency()
        {
            LatencyController::Options o;
            o.minMs = 5.34;
            o.maxMs = 42.7;
            o.startMs = o.minMs;
            o.warmUpToMs = o.minMs;
            return o;
        }
    };

    // Connects and starts the stream; nullptr when no PipeWire server answers or it has no audio sink (a
    // desktop whose sound goes through another server may run PipeWire for video alone). Blocks only while
    // connecting.
    [[nodiscard]] static std::unique_ptr<PipeWireOutput> open(const Options& options);
    ~PipeWireOutput() override;
    PipeWireOutput(const PipeWireOutput&) = delete;
    PipeWireOutput& operator=(const PipeWireOutput&) = delete;

    int sampleRate() const override { return m_options.sampleRate; }
    int bufferFrames() const override { return m_chunkFrames; }
    [[nodiscard]] bool addSource(AudioSource* source) override;
    void removeSource(AudioSource* source) override;
    void wake() noexcept override;
    void cut() noexcept override;

    // Any thread. The latency in force: what is rendered ahead (accompaniment), the graph's quantum and the
    // delay from the graph to the device; 0 until the stream has run.
    double latencyMs() const { return m_latencyUs.load() / 1000.0; }
    // Any thread. The latency the stream asks of the server now (keyboard: the controller's choice).
    double requestedLatencyMs() const { return m_requestedUs.load() / 1000.0; }
    // Any thread. Graph cycles the stream missed or could not fill (each a dropout), connections made (1 until
    // the server restarts), and whether the stream is paused because every source is idle.
    long long underruns() const { return m_xruns.load(); }
    int connections() const { return m_connections.load(); }
    bool corked() const { return m_paused.load(); }

private:
    explicit PipeWireOutput(const Options& options);
    void run();
    void connect();
    void teardown();
    void scheduleReconnect();
    void createStream();
    void settle(bool connected);
    void setActive(bool active);
    void applyLatency();
    void onSignal();
    void fill();
    void tryCut();
    void retryShortly();
    bool pauseDue(long long idleFrames, long long beyondFrames, bool sounded) const;
    void onProcess() noexcept;
    bool render(float* out, int frames) noexcept;
    void publishLatency();

    // The listener records PipeWire writes into and the callbacks it calls, kept out of this header.
    struct Hooks;
    const Options m_options;
    const int m_chunkFrames;
    SourceMixer m_mixer;
    std::unique_ptr<Hooks> m_hooks;

    // Control thread only (m_loop, m_event and m_stream are set before the threads that read them run).
    pw_loop* m_loop = nullptr;
    spa_source* m_event = nullptr;
    spa_source* m_reconnect = nullptr;
    spa_source* m_retry = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_registry* m_registry = nullptr;
    pw_stream* m_stream = nullptr;
    int m_syncSeq = -1;
    bool m_sinkSeen = false;
    bool m_everConnected = false;
    bool m_streamUp = false; // the current stream has reached the server
    bool m_reconnectPending = false;
    std::optional<LatencyController> m_controller; // keyboard only
    long long m_seenXruns = 0;
    long long m_seenFrames = 0;
    long long m_loggedLatencyUs = -1;
    bool m_logPending = false;
    std::optional<LatencyLog> m_log;
    long long m_renderIdleFrames = 0; // accompaniment: rendered while every source was idle
    bool m_cutPending = false;        // accompaniment: a cut waits for the sources to be ready
    bool m_renderSounded = false;     // accompaniment: rendered sound since the stream started or resumed

    // Data thread only.
    long long m_idleFrames = 0;
    bool m_sounded = false; // a sample other than silence since the stream started or resumed
    std::uint64_t m_lastTicks = 0;
    std::uint64_t m_lastCycleTicks = 0; // the length of the last cycle, in the graph's ticks
    std::uint32_t m_seenGeneration = ~0u;
    std::uint32_t m_seenStarts = ~0u;
    std::uint32_t m_seenResumes = 0;
    long long m_framesSinceSignal = 0;
    bool m_ringServed = false; // the last cycle was filled from the ring; a shortfall now is a dropout

    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_wakeRequested{false};
    // Counted up by the control thread whenever it handles a wake; a pause request names the generation it
    // was made in, so one made before a wake (from a mix that did not yet see the new work) is ignored.
    std::atomic<std::uint32_t> m_generation{0};
    std::atomic<std::uint32_t> m_pauseRequest{0}; // 0: none, else the generation + 1
    // Counted up by the control thread when a stream is made or resumed, so the data thread does not take the
    // graph's clock that ran on without it for missed cycles.
    std::atomic<std::uint32_t> m_starts{0};
    // Accompaniment: counted up by the control thread when it resumes the stream, and copied by the data
    // thread once it has dropped what the ring held (silence: the stream paused only after the ring had
    // played nothing else), so that the sound that woke it is heard at once. The control thread renders
    // only while the two agree.
    std::atomic<std::uint32_t> m_resumes{0};
    std::atomic<std::uint32_t> m_resumesSeen{0};
    std::atomic<bool> m_fillRequested{false};
    std::atomic<bool> m_cutRequested{false};
    std::unique_ptr<FrameRing> m_ring; // accompaniment only; made before the threads run
    const int m_ringFrames;            // what the accompaniment renders ahead (the ring has room for twice that)
    std::atomic<bool> m_paused{false};
    std::atomic<long long> m_xruns{0};
    std::atomic<long long> m_playedFrames{0};
    std::atomic<long long> m_cycleUs{0};
    std::atomic<long long> m_delayUs{0};
    std::atomic<long long> m_latencyUs{0};
    std::atomic<long long> m_requestedUs{0};
    std::atomic<int> m_connections{0};

    // The open() handshake: the GUI thread waits here, the control thread only notifies.
    std::mutex m_openMutex;
    std::condition_variable m_openChanged;
    int m_opened = 0; // 1 connected, 2 failed
};

} // namespace audio
