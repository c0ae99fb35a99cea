#include "platform/audio/PipeWireOutput.h"

#include "tests/support/Skip.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A PipeWire server of the test's own, started with the shell helpers the sound-server scripts use: the
// daemon alone, or as on a desktop (with its session manager, its PulseAudio service and a null sink
// "out").
class PrivatePipeWire {
public:
    enum class Kind { DaemonOnly, Desktop };

    explicit PrivatePipeWire(Kind kind)
    {
        char pattern[] = "/tmp/piano-pipewire-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_dir = pattern;
        const std::string support = PIANO_SOURCE_DIR "/tests/support";
        const char* script = R"(
            work=$1; . "$2/peers.sh"; . "$2/pulse_server.sh"; . "$2/pipewire_server.sh"
            trap 'kill $(pipewire_pids) 2>/dev/null; wait' EXIT
            trap 'exit 0' TERM
            if [ "$3" = daemon ]; then
                export XDG_RUNTIME_DIR="$work/runtime" PIPEWIRE_RUNTIME_DIR="$work/runtime"
                mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
                pipewire >"$work/pipewire.log" 2>&1 & pipewire_pid=$!
                wait_up_to 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || exit 1
            else
                pipewire_start out || exit 1
            fi
            : >"$work/ready"
            while :; do sleep 1 & wait $!; done)";
        m_pid = fork();
        if (m_pid == 0) {
            execl("/bin/sh", "sh", "-c", script, "sh", m_dir.c_str(), support.c_str(),
                kind == Kind::DaemonOnly ? "daemon" : "desktop", nullptr);
            _exit(127);
        }
    }
    ~PrivatePipeWire()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }
    // Waits until the server is up; false when it never comes (a program missing, or broken).
    bool ready() const
    {
        for (int i = 0; i < 600 && m_pid > 0; ++i) {
            if (fs::exists(m_dir / "ready"))
                return true;
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string remote() const { return (m_dir / "runtime" / "pipewire-0").string(); }

private:
    fs::path m_dir;
    pid_t m_pid = -1;
};

// Plays a quiet tone until told to rest, then reports idle until it is given work again. Told to stall, its
// next render takes that long, as a thread of a busy machine may.
class TestSource final : public audio::AudioSource {
public:
    void render(float* out, int frames) noexcept override
    {
        m_frames.fetch_add(frames);
        if (const int stallMs = m_stallMs.exchange(0); stallMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
        if (m_resting.load())
            return;
        for (int i = 0; i < frames; ++i, ++m_phase) {
            const float v = 0.1f * static_cast<float>(std::sin(m_phase * 0.13));
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
    }
    bool idle() const noexcept override { return m_resting.load(); }

    std::atomic<bool> m_resting{false};
    std::atomic<int> m_stallMs{0};
    std::atomic<long long> m_frames{0};
    long long m_phase = 0;
};

// Polls for up to 20 s: a liveness bound, far beyond any stall of a busy machine.
bool eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

audio::PipeWireOutput::Options options(audio::OutputRole role, const std::string& remote)
{
    audio::PipeWireOutput::Options o;
    o.role = role;
    o.remote = remote;
    o.logLatency = false;
    return o;
}

TEST(PipeWireOutputOpen, NoServerOrNoSinkGivesNoOutput)
{
    EXPECT_EQ(audio::PipeWireOutput::open(options(audio::OutputRole::Keyboard, "/nonexistent/piano-test/pipewire-0")),
        nullptr);
    // A PipeWire that plays no sound (only its daemon, as a desktop may run it for video beside another
    // sound server) is passed over, so the program's sound goes where it is heard.
    PrivatePipeWire server(PrivatePipeWire::Kind::DaemonOnly);
    if (!server.ready())
        PIANO_SKIP_WITHOUT("a PipeWire daemon (none could be started)");
    EXPECT_EQ(audio::PipeWireOutput::open(options(audio::OutputRole::Keyboard, server.remote())), nullptr);
}

class PipeWireOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_server.ready())
            PIANO_SKIP_WITHOUT("a PipeWire server (none could be started)");
    }
    audio::PipeWireOutput::Options options(audio::OutputRole role) const { return ::options(role, m_server.remote()); }
    PrivatePipeWire m_server{PrivatePipeWire::Kind::Desktop};
};

TEST_F(PipeWireOutputTest, PausesWhileEverySourceIsIdleAndWakesAtOnce)
{
    constexpr int kDelayMs = 2000;
    constexpr long long kDelayFrames = 48000LL * kDelayMs / 1000;
    for (audio::OutputRole role : {audio::OutputRole::Keyboard, audio::OutputRole::Accompaniment}) {
        audio::PipeWireOutput::Options o = options(role);
        o.pauseAfterIdleMs = kDelayMs;
        std::unique_ptr<audio::PipeWireOutput> output = audio::PipeWireOutput::open(o);
        ASSERT_NE(output, nullptr);
        // Nothing has sounded yet: it pauses at once.
        TestSource source;
        source.m_resting.store(true);
        ASSERT_TRUE(output->addSource(&source));
        ASSERT_TRUE(eventually([&] { return output->corked(); })) << "an idle stream keeps running";
        EXPECT_LT(source.m_frames.load(), kDelayFrames);

        source.m_resting.store(false);
        output->wake();
        ASSERT_TRUE(eventually([&] { return !output->corked() && source.m_frames.load() > 48000 / 2; }))
            << "the stream does not run";
        // After sound it runs on, idle, for the delay, then pauses: the source is no longer asked for sound.
        const long long sounded = source.m_frames.load();
        source.m_resting.store(true);
        ASSERT_TRUE(eventually([&] { return output->corked(); })) << "an idle stream keeps running";
        const long long paused = source.m_frames.load();
        EXPECT_GE(paused - sounded, kDelayFrames);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(source.m_frames.load(), paused);

        source.m_resting.store(false);
        output->wake();
        EXPECT_TRUE(eventually([&] { return !output->corked() && source.m_frames.load() > paused + 48000 / 2; }));
        output->removeSource(&source);
    }
}

// Counts where it is in its sound: frames rendered less frames stepped back over.
class RewindingSource final : public audio::AudioSource {
public:
    void render(float* out, int frames) noexcept override
    {
        for (int i = 0; i < 2 * frames; ++i)
            out[i] += 0.1f;
        m_position.fetch_add(frames);
    }
    void rewind(int frames) noexcept override
    {
        m_position.fetch_sub(frames);
        m_rewound.fetch_add(frames);
        m_rewinds.fetch_add(1);
    }
    std::atomic<long long> m_position{0};
    std::atomic<long long> m_rewound{0};
    std::atomic<int> m_rewinds{0};
};

TEST_F(PipeWireOutputTest, ACutStepsTheSourcesBackOverWhatTheRingHeldAndRendersOn)
{
    audio::PipeWireOutput::Options o = options(audio::OutputRole::Accompaniment);
    std::unique_ptr<audio::PipeWireOutput> output = audio::PipeWireOutput::open(o);
    ASSERT_NE(output, nullptr);
    RewindingSource source;
    ASSERT_TRUE(output->addSource(&source));
    const long long ahead = static_cast<long long>(o.accompanimentBufferMs * o.sampleRate / 1000.0);
    ASSERT_TRUE(eventually([&] { return source.m_position.load() > ahead + o.sampleRate / 2; }));
    for (int cut = 1; cut <= 3; ++cut) {
        const long long rewound = source.m_rewound.load();
        output->cut();
        ASSERT_TRUE(eventually([&] { return source.m_rewinds.load() == cut; })) << "cut " << cut;
        // At most what the ring held, a block beyond what it renders ahead; more than a cycle of the graph.
        const long long dropped = source.m_rewound.load() - rewound;
        EXPECT_LE(dropped, ahead + output->bufferFrames()) << "cut " << cut;
        EXPECT_GT(dropped, 2048) << "cut " << cut;
        // And it renders anew, ahead again.
        const long long position = source.m_position.load();
        EXPECT_TRUE(eventually([&] { return source.m_position.load() > position + o.sampleRate / 2; }));
    }
    EXPECT_EQ(output->underruns(), 0);
    output->removeSource(&source);
}

TEST_F(PipeWireOutputTest, KeyboardRunsAtTheLatencyItAsksFor)
{
    std::unique_ptr<audio::PipeWireOutput> output = audio::PipeWireOutput::open(options(audio::OutputRole::Keyboard));
    ASSERT_NE(output, nullptr);
    TestSource source;
    ASSERT_TRUE(output->addSource(&source));
    ASSERT_TRUE(eventually([&] { return output->latencyMs() > 0.0; }));
    // The server grants the power of two frames at or below the request. The controller may raise the
    // request meanwhile (a busy machine's stall as the stream starts), so the grant is checked once it has
    // followed: asked 10.7 ms, the grant still read 5.3 ms in one run.
    double asked = 0.0;
    double granted = 0.0;
    EXPECT_TRUE(eventually([&] {
        asked = output->requestedLatencyMs();
        granted = output->latencyMs();
        return granted <= asked + 1.0 && granted >= asked / 2.0;
    })) << "asked " << asked << " ms, granted " << granted << " ms";
    EXPECT_EQ(output->connections(), 1);
    output->removeSource(&source);
}

TEST_F(PipeWireOutputTest, AStallOfTheRenderingIsAnUnderrunThatRaisesTheLatency)
{
    std::unique_ptr<audio::PipeWireOutput> output = audio::PipeWireOutput::open(options(audio::OutputRole::Keyboard));
    ASSERT_NE(output, nullptr);
    TestSource source;
    ASSERT_TRUE(output->addSource(&source));
    ASSERT_TRUE(eventually([&] { return output->latencyMs() > 0.0; }));
    const double before = output->requestedLatencyMs();
    const long long underruns = output->underruns();
    // Many cycles long at any latency the controller may have chosen.
    source.m_stallMs.store(200);
    EXPECT_TRUE(eventually([&] { return output->underruns() > underruns; })) << "a missed cycle went unseen";
    EXPECT_TRUE(eventually([&] { return output->requestedLatencyMs() > before; })) << "the latency stayed";
    output->removeSource(&source);
}

} // namespace
