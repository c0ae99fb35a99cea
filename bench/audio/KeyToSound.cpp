// Time from a key press to the first sound of its note at the sound server, as a player hears it: presses a
// key through XTest on the X display of the program's window (which must hold the focus) and records the
// monitor of a sink, each recorded sample placed in time by the server's own clock.
//
//   audio_key_to_sound (--source SINK.monitor | --pipewire-sink SINK) [--key z] [--presses 10] [--warm-up 1]
//                      [--settle SECONDS]
//
// --source records through the PulseAudio API (for PulseAudio itself), a sample's time being the reading
// time less the latency the server reports; --pipewire-sink records through PipeWire's own API (for either
// way of playing on PipeWire), a cycle's first sample being timed when the recorder is handed it, that is
// once the sink holds it. Not the start of the graph cycle that carried it, as the driver's clock stamps it:
// the program renders its part of a cycle after the cycle has started, so a key pressed meanwhile would be
// heard before it was pressed (by as much as 10 ms, when the program's data thread ran late). The PipeWire
// recorder asks a long latency, so that the graph's quantum is the one the program asks for; both clocks
// are the steady (monotonic) clock the presses are timed with.
//
// Before each press it waits for quiet (below -60 dBFS for 300 ms) and a random 0-20 ms, so that presses
// fall anywhere in the server's cycle; the key is held 150 ms. The first press(es) of --warm-up are not
// counted (the program may still be loading its synthesizer). With --settle the key is first pressed every
// 2 s for that long, unmeasured, so that a latency that starts safe and comes down while sound plays has
// come down. Prints "press N X ms" per press, then
// "median X ms range A-B ms"; exits 1 when a press is not heard within 2 s, or heard before it was made.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <pipewire/pipewire.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChunkFrames = 96; // 2 ms

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What the recording thread has seen, in seconds of the steady clock. A note is never switched off (a piano
// note rings on for seconds after its key is released), so "silence" before a press is a level below
// -60 dBFS, and the press is heard at the first sample above four times the loudest of the 100 ms before it.
class Monitor {
public:
    static constexpr float kQuiet = 1e-3f;

    // Recording thread: one chunk, whose first sample sounded at `firstTime`.
    void add(const float* x, int n, double firstTime)
    {
        const std::lock_guard lock(m_mutex);
        const double lastTime = firstTime + static_cast<double>(n - 1) / kRate;
        float peak = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float a = std::fabs(x[i]);
            peak = std::max(peak, a);
            if (m_armed && m_heard < 0 && a > m_threshold)
                m_heard = firstTime + static_cast<double>(i) / kRate;
        }
        if (peak > kQuiet)
            m_lastLoud = lastTime;
        m_peaks[m_next] = peak;
        m_next = (m_next + 1) % m_peaks.size();
        m_lastChunk = lastTime;
    }
    double quietFor() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lastChunk - m_lastLoud;
    }
    // The first sample above the noise from now on counts.
    void arm()
    {
        const std::lock_guard lock(m_mutex);
        m_threshold = std::max(1e-4f, 4.0f * *std::max_element(m_peaks.begin(), m_peaks.end()));
        m_heard = -1.0;
        m_armed = true;
    }
    double heard() const
    {
        const std::lock_guard lock(m_mutex);
        return m_heard;
    }
    bool running() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lastChunk > 0.0;
    }

private:
    mutable std::mutex m_mutex;
    std::array<float, 50> m_peaks{}; // of the last chunks: 100 ms
    std::size_t m_next = 0;
    float m_threshold = 1e-4f;
    bool m_armed = false;
    double m_heard = -1.0;
    double m_lastLoud = 0.0;
    double m_lastChunk = 0.0;
};

// Records a sink's monitor through the PulseAudio API on a thread of its own.
class PulseRecorder {
public:
    explicit PulseRecorder(Monitor& monitor) : m_monitor(monitor) {}
    ~PulseRecorder()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        if (m_stream)
            pa_simple_free(m_stream);
    }
    bool start(const std::string& source)
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        // 10 ms: a fragment much shorter than the program's buffer would make the server run its sink
        // at a shorter block than the program asks for.
        attr.fragsize = kRate / 100 * sizeof(float);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "key to sound", PA_STREAM_RECORD, source.c_str(), "monitor", &spec, nullptr,
            &attr, &error);
        if (!m_stream) {
            std::fprintf(stderr, "cannot record %s: %s\n", source.c_str(), pa_strerror(error));
            return false;
        }
        m_thread = std::thread([this] {
            float chunk[kChunkFrames];
            while (!m_stop.load()) {
                if (pa_simple_read(m_stream, chunk, sizeof chunk, nullptr) < 0)
                    break;
                const double read = now();
                const pa_usec_t latency = pa_simple_get_latency(m_stream, nullptr);
                const double last = read - static_cast<double>(latency) / 1e6;
                m_monitor.add(chunk, kChunkFrames, last - static_cast<double>(kChunkFrames - 1) / kRate);
            }
        });
        return true;
    }

private:
    Monitor& m_monitor;
    pa_simple* m_stream = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Records a sink's monitor through PipeWire's own API. Its stream is a node of the graph the program plays
// in, so its real-time thread only copies each cycle into a lock-free queue: a recorder that waited there
// (on the monitor's lock, held by a thread of ordinary priority) would make the whole graph miss cycles,
// which the program hears as dropouts and answers with a longer latency. A thread of its own feeds the
// monitor.
class PipeWireRecorder {
public:
    explicit PipeWireRecorder(Monitor& monitor) : m_monitor(monitor) {}
    ~PipeWireRecorder()
    {
        if (m_loop)
            pw_thread_loop_stop(m_loop);
        if (m_stream)
            pw_stream_destroy(m_stream);
        if (m_loop)
            pw_thread_loop_destroy(m_loop);
        m_stop.store(true);
        if (m_feeder.joinable())
            m_feeder.join();
    }
    // Cycles lost because the queue was full; the run's figures are then not to be trusted.
    long long lost() const { return m_lost.load(); }
    bool start(const std::string& sink)
    {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("key to sound", nullptr);
        if (!m_loop)
            return false;
        m_events.version = PW_VERSION_STREAM_EVENTS;
        m_events.process = [](void* self) { static_cast<PipeWireRecorder*>(self)->process(); };
        pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
            PW_KEY_MEDIA_ROLE, "Test", PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_TARGET_OBJECT, sink.c_str(),
            PW_KEY_NODE_LATENCY, "8192/48000", PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr);
        m_stream = pw_stream_new_simple(pw_thread_loop_get_loop(m_loop), "key to sound", props, &m_events, this);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = kRate;
        info.channels = 1;
        info.position[0] = SPA_AUDIO_CHANNEL_MONO;
        uint8_t buffer[1024];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, buffer, sizeof buffer);
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        const auto flags = static_cast<pw_stream_flags>(
            PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
        if (!m_stream || pw_stream_connect(m_stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) < 0) {
            std::fprintf(stderr, "cannot record %s\n", sink.c_str());
            return false;
        }
        m_feeder = std::thread([this] {
            while (!m_stop.load()) {
                const std::uint64_t read = m_read.load(std::memory_order_relaxed);
                if (read == m_written.load(std::memory_order_acquire)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                const Slot& slot = m_slots[read % m_slots.size()];
                m_monitor.add(slot.samples.data(), slot.frames, slot.firstTime);
                m_read.store(read + 1, std::memory_order_release);
            }
        });
        return pw_thread_loop_start(m_loop) == 0;
    }

private:
    void process()
    {
        pw_buffer* b = pw_stream_dequeue_buffer(m_stream);
        if (!b)
            return;
        const spa_data& d = b->buffer->datas[0];
        if (d.data && d.chunk) {
            const auto* x = static_cast<const float*>(d.data) + d.chunk->offset / sizeof(float);
            const int frames = static_cast<int>(d.chunk->size / sizeof(float));
            const double firstTime = now();
            for (int done = 0; done < frames;) {
                const std::uint64_t written = m_written.load(std::memory_order_relaxed);
                if (written - m_read.load(std::memory_order_acquire) >= m_slots.size()) {
                    m_lost.fetch_add(1);
                    break;
                }
                Slot& slot = m_slots[written % m_slots.size()];
                slot.frames = std::min(frames - done, static_cast<int>(slot.samples.size()));
                std::copy(x + done, x + done + slot.frames, slot.samples.begin());
                slot.firstTime = firstTime + static_cast<double>(done) / kRate;
                done += slot.frames;
                m_written.store(written + 1, std::memory_order_release);
            }
        }
        pw_stream_queue_buffer(m_stream, b);
    }

    struct Slot {
        std::array<float, 1024> samples{};
        int frames = 0;
        double firstTime = 0.0;
    };
    // Two seconds of cycles at the smallest quantum the graph runs at here.
    std::vector<Slot> m_slots = std::vector<Slot>(512);
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_read{0};
    std::atomic<long long> m_lost{0};
    std::atomic<bool> m_stop{false};
    std::thread m_feeder;
    Monitor& m_monitor;
    pw_thread_loop* m_loop = nullptr;
    pw_stream* m_stream = nullptr;
    pw_stream_events m_events{};
};

bool waitUntil(double seconds, const auto& condition)
{
    const double end = now() + seconds;
    while (!condition()) {
        if (now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string source;
    std::string pipeWireSink;
    std::string key = "z";
    int presses = 10;
    int warmUp = 1;
    double settle = 0.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--source") source = argv[i + 1];
        else if (a == "--pipewire-sink") pipeWireSink = argv[i + 1];
        else if (a == "--key") key = argv[i + 1];
        else if (a == "--presses") presses = std::atoi(argv[i + 1]);
        else if (a == "--warm-up") warmUp = std::atoi(argv[i + 1]);
        else if (a == "--settle") settle = std::atof(argv[i + 1]);
        else { std::fprintf(stderr, "unknown option %s\n", a.c_str()); return 2; }
    }
    Display* display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "no X display with XTest\n");
        return 2;
    }
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));

    Monitor monitor;
    PulseRecorder pulse(monitor);
    PipeWireRecorder pipeWire(monitor);
    if (pipeWireSink.empty() ? !pulse.start(source) : !pipeWire.start(pipeWireSink))
        return 2;

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> jitterUs(0, 20000);
    std::vector<double> ms;
    int status = 0;
    if (!waitUntil(5.0, [&] { return monitor.running(); })) {
        std::fprintf(stderr, "the recording does not run\n");
        status = 1;
    }
    auto strike = [&] {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    };
    for (const double end = now() + settle; now() < end;) {
        strike();
        std::this_thread::sleep_for(std::chrono::milliseconds(1850));
    }
    for (int press = 0; status == 0 && press < warmUp + presses; ++press) {
        if (!waitUntil(30.0, [&] { return monitor.quietFor() > 0.3; })) {
            std::fprintf(stderr, "the sink does not fall silent\n");
            status = 1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(jitterUs(random)));
        monitor.arm();
        const double pressed = now();
        strike();
        if (!waitUntil(2.0, [&] { return monitor.heard() >= 0.0; })) {
            std::fprintf(stderr, "press %d was not heard\n", press + 1);
            status = press < warmUp ? 0 : 1;
            continue;
        }
        const double delay = 1000.0 * (monitor.heard() - pressed);
        if (delay < 0.0) {
            // A note cannot sound before its key: the recording's timing is wrong, and so is every figure.
            std::fprintf(stderr, "press %d heard %.1f ms before it was pressed\n", press + 1, -delay);
            status = 1;
            break;
        }
        if (press < warmUp) {
            std::printf("warm-up press %.1f ms\n", delay);
        } else {
            ms.push_back(delay);
            std::printf("press %d %.1f ms\n", press - warmUp + 1, delay);
        }
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    if (pipeWire.lost() > 0) {
        std::fprintf(stderr, "the recording lost %lld cycles\n", pipeWire.lost());
        status = 1;
    }
    if (ms.empty())
        return 1;
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2.0;
    std::printf("median %.1f ms range %.1f-%.1f ms\n", median, ms.front(), ms.back());
    return status;
}
