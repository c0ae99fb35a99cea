// Time from a click on one of the window's controls to the change it makes in the sound at the sound server,
// as a player hears it: clicks through XTest on the X display of the program's window and records the
// monitor of a sink, each recorded sample placed in time by the server's own latency report.
//
//   audio_transport_probe --source SINK.monitor [--gap SECONDS] [--fragment-ms MS] ACTION...
//
// ACTION is NAME:X,Y[:X2,Y2]:EXPECT. The left button goes down at screen point X,Y and up there, or at X2,Y2
// when given (a drag, as the volume slider takes). EXPECT is what the sound does, judged by its peak in
// windows of 5 ms of a steady tone:
//   quiet     it falls silent
//   ratio=R   its peak becomes R times what it was just before the click (within 15 %)
//   back      its peak goes back to what it was just before the previous action's click (within 15 %)
//   none      nothing is measured (a step that sets up the next)
// Each action waits --gap seconds (default 1.3) after the one before, the first --first-gap seconds. Prints "NAME X ms" for each: the time
// from the button's release to the first window that meets the expectation and keeps meeting it for 30 ms;
// "NAME not heard" when none does within 2 s, and then exits 1.
// The recording asks the server for fragments of --fragment-ms (default 2 ms). On PipeWire a recording's
// fragment is also the latency its node asks of the graph, so a small one would set the graph's cycle for
// the player too: there a larger one shows the player at the cycle it gets by itself.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChunkFrames = 96;   // 2 ms read at a time
constexpr int kWindowFrames = 240; // 5 ms: five cycles of a 1 kHz tone
constexpr double kHoldSeconds = 0.030;
constexpr float kQuiet = 0.005f;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The recording so far: the peak of every 5 ms window and the time its first sample sounded.
class Recording {
public:
    void add(const float* x, int n, double firstTime)
    {
        std::lock_guard lock(m_mutex);
        for (int i = 0; i < n; ++i) {
            if (m_filled == 0)
                m_windowStart = firstTime + static_cast<double>(i) / kRate;
            m_peak = std::max(m_peak, std::fabs(x[i]));
            if (++m_filled == kWindowFrames) {
                m_windows.push_back({m_windowStart, m_peak});
                m_filled = 0;
                m_peak = 0.0f;
            }
        }
    }

    struct Window {
        double start;
        float peak;
    };
    std::vector<Window> windows()
    {
        std::lock_guard lock(m_mutex);
        return m_windows;
    }

private:
    std::mutex m_mutex;
    std::vector<Window> m_windows;
    double m_windowStart = 0.0;
    float m_peak = 0.0f;
    int m_filled = 0;
};

// The median peak of the windows in the 100 ms before `time`.
std::optional<float> levelBefore(const std::vector<Recording::Window>& windows, double time)
{
    std::vector<float> peaks;
    for (const auto& w : windows)
        if (w.start < time && w.start >= time - 0.1)
            peaks.push_back(w.peak);
    if (peaks.empty())
        return std::nullopt;
    std::nth_element(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(peaks.size() / 2), peaks.end());
    return peaks[peaks.size() / 2];
}

struct Action {
    std::string name;
    int x = 0, y = 0, x2 = -1, y2 = -1;
    std::string expect;
};

std::optional<Action> parseAction(const std::string& text)
{
    Action a;
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    if (parts.size() != 3 && parts.size() != 4)
        return std::nullopt;
    a.name = parts[0];
    if (std::sscanf(parts[1].c_str(), "%d,%d", &a.x, &a.y) != 2)
        return std::nullopt;
    if (parts.size() == 4 && std::sscanf(parts[2].c_str(), "%d,%d", &a.x2, &a.y2) != 2)
        return std::nullopt;
    a.expect = parts.back();
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    std::string source;
    double gap = 1.3;
    double firstGap = 1.3;
    double fragmentMs = 2.0;
    std::vector<Action> actions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--source" && i + 1 < argc) {
            source = argv[++i];
        } else if (arg == "--gap" && i + 1 < argc) {
            gap = std::atof(argv[++i]);
        } else if (arg == "--first-gap" && i + 1 < argc) {
            firstGap = std::atof(argv[++i]);
        } else if (arg == "--fragment-ms" && i + 1 < argc) {
            fragmentMs = std::atof(argv[++i]);
        } else if (const auto a = parseAction(arg)) {
            actions.push_back(*a);
        } else {
            std::fprintf(stderr, "usage: %s --source SINK.monitor [--gap S] [--first-gap S] [--fragment-ms MS] NAME:X,Y[:X2,Y2]:EXPECT...\n",
                         argv[0]);
            return 2;
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || source.empty()) {
        std::fprintf(stderr, "no X display or no source\n");
        return 2;
    }

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(std::max(kChunkFrames, static_cast<int>(fragmentMs * kRate / 1000.0)) * sizeof(float));
    int error = 0;
    pa_simple* recorder = pa_simple_new(nullptr, "transport probe", PA_STREAM_RECORD, source.c_str(), "monitor",
                                        &spec, nullptr, &attr, &error);
    if (recorder == nullptr) {
        std::fprintf(stderr, "cannot record %s: %s\n", source.c_str(), pa_strerror(error));
        return 2;
    }
    Recording recording;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        std::vector<float> chunk(kChunkFrames);
        while (!stop.load()) {
            if (pa_simple_read(recorder, chunk.data(), chunk.size() * sizeof(float), &error) < 0)
                return;
            const double read = now();
            const pa_usec_t latency = pa_simple_get_latency(recorder, &error);
            // The chunk's last sample sounded `latency` before it was read.
            const double last = read - static_cast<double>(latency) / 1e6;
            recording.add(chunk.data(), kChunkFrames, last - static_cast<double>(kChunkFrames - 1) / kRate);
        }
    });

    int unheard = 0;
    std::optional<float> previousBefore;
    for (const Action& a : actions) {
        std::this_thread::sleep_for(std::chrono::duration<double>(&a == &actions.front() ? firstGap : gap));
        XTestFakeMotionEvent(display, -1, a.x, a.y, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        if (a.x2 >= 0) {
            XFlush(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            XTestFakeMotionEvent(display, -1, a.x2, a.y2, 0);
        }
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        const double clicked = now();
        if (a.expect == "none")
            continue;
        std::this_thread::sleep_for(std::chrono::seconds(2));

        const auto windows = recording.windows();
        const std::optional<float> before = levelBefore(windows, clicked - (a.x2 >= 0 ? 0.05 : 0.0));
        std::optional<float> target;
        if (a.expect.rfind("ratio=", 0) == 0 && before)
            target = *before * static_cast<float>(std::atof(a.expect.c_str() + 6));
        else if (a.expect == "back")
            target = previousBefore;
        previousBefore = before;
        const auto meets = [&](float peak) {
            if (a.expect == "quiet")
                return peak < kQuiet;
            return target && std::fabs(peak - *target) <= 0.15f * *target;
        };
        std::optional<double> heard;
        double since = -1.0;
        for (const auto& w : windows) {
            if (w.start < clicked)
                continue;
            if (!meets(w.peak)) {
                since = -1.0;
                continue;
            }
            if (since < 0.0)
                since = w.start;
            if (w.start - since >= kHoldSeconds) {
                heard = since - clicked;
                break;
            }
        }
        if (heard) {
            std::printf("%s %.1f ms\n", a.name.c_str(), *heard * 1000.0);
        } else {
            std::printf("%s not heard (level before %.3f, expected %s)\n", a.name.c_str(), before.value_or(-1.0f),
                        a.expect.c_str());
            ++unheard;
        }
        std::fflush(stdout);
    }
    stop.store(true);
    reader.join();
    pa_simple_free(recorder);
    XCloseDisplay(display);
    return unheard == 0 ? 0 : 1;
}
