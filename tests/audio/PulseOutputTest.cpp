#include "platform/audio/PulseOutput.h"
#include "tests/support/Skip.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A PulseAudio server of the test's own, without a sound card: one null sink at 48 kHz.
class PrivateServer {
public:
    PrivateServer()
    {
        char pattern[] = "/tmp/piano-pulse-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_dir = pattern;
        m_socket = (m_dir / "native").string();
        m_pid = fork();
        if (m_pid == 0) {
            setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
            setenv("PULSE_RUNTIME_PATH", (m_dir / "pulse").c_str(), 1);
            const std::string protocol = "module-native-protocol-unix socket=" + m_socket;
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-target=stderr",
                "--log-level=0", "-L", "module-null-sink sink_name=t rate=48000", "-L", protocol.c_str(), nullptr);
            _exit(127);
        }
    }
    ~PrivateServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }
    // Waits until the server takes connections; false when it never does (not installed, or broken).
    bool ready() const
    {
        for (int i = 0; i < 200 && m_pid > 0; ++i) {
            if (fs::exists(m_socket))
                return true;
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string address() const { return "unix:" + m_socket; }

private:
    fs::path m_dir;
    std::string m_socket;
    pid_t m_pid = -1;
};

// Plays a quiet tone until told to rest, then reports idle until it is given work again.
class RestingSource final : public audio::AudioSource {
public:
    void render(float* out, int frames) noexcept override
    {
        m_policy.store(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK);
        m_frames.fetch_add(frames);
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
    std::atomic<long long> m_frames{0};
    // The scheduling policy of the thread that renders.
    std::atomic<int> m_policy{-1};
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

class PulseOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_server.ready())
            PIANO_SKIP_WITHOUT("a PulseAudio server (none could be started)");
    }
    audio::PulseOutput::Options options(audio::OutputRole role) const
    {
        audio::PulseOutput::Options o;
        o.role = role;
        o.server = m_server.address();
        o.logLatency = false;
        return o;
    }
    PrivateServer m_server;
};

TEST_F(PulseOutputTest, NoServerGivesNoOutput)
{
    audio::PulseOutput::Options o = options(audio::OutputRole::Keyboard);
    o.server = "unix:/nonexistent/piano-test/native";
    EXPECT_EQ(audio::PulseOutput::open(o), nullptr);
}

TEST_F(PulseOutputTest, PausesWhileEverySourceIsIdleAndWakesAtOnce)
{
    for (audio::OutputRole role : {audio::OutputRole::Keyboard, audio::OutputRole::Accompaniment}) {
        std::unique_ptr<audio::PulseOutput> output = audio::PulseOutput::open(options(role));
        ASSERT_NE(output, nullptr);
        RestingSource source;
        ASSERT_TRUE(output->addSource(&source));
        ASSERT_TRUE(eventually([&] { return source.m_frames.load() > 48000 / 2; })) << "the stream does not run";
        EXPECT_FALSE(output->corked());

        source.m_resting.store(true);
        ASSERT_TRUE(eventually([&] { return output->corked(); })) << "an idle stream keeps running";
        // Paused: the source is no longer asked for sound.
        const long long paused = source.m_frames.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(source.m_frames.load(), paused);

        source.m_resting.store(false);
        output->wake();
        EXPECT_TRUE(eventually([&] { return !output->corked() && source.m_frames.load() > paused + 48000 / 2; }));
        output->removeSource(&source);
    }
}

TEST_F(PulseOutputTest, KeyboardReportsTheLatencyInForce)
{
    std::unique_ptr<audio::PulseOutput> output = audio::PulseOutput::open(options(audio::OutputRole::Keyboard));
    ASSERT_NE(output, nullptr);
    RestingSource source;
    ASSERT_TRUE(output->addSource(&source));
    ASSERT_TRUE(eventually([&] { return output->latencyMs() > 0.0; }));
    // At least the buffer it started with; at most the top of the ladder plus the server's share.
    EXPECT_GE(output->latencyMs(), 5.0);
    EXPECT_LE(output->latencyMs(), 1000.0);
    EXPECT_EQ(output->connections(), 1);
    output->removeSource(&source);
}

// The keyboard's short buffer needs its thread to run before the ordinary threads of this busy process and
// of others: measured, ten starts on this machine lost 17 blocks in their first minutes before, 10 with it.
TEST_F(PulseOutputTest, KeyboardRendersOnARealTimeThreadWhereTheSystemAllows)
{
    // Whether this process may have a real-time thread at all (privilege, RLIMIT_RTPRIO, a container's
    // capabilities): asked by trying, on a thread of its own.
    bool allowed = false;
    std::thread([&allowed] {
        sched_param param{};
        param.sched_priority = 4;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    for (audio::OutputRole role : {audio::OutputRole::Keyboard, audio::OutputRole::Accompaniment}) {
        std::unique_ptr<audio::PulseOutput> output = audio::PulseOutput::open(options(role));
        ASSERT_NE(output, nullptr);
        RestingSource source;
        ASSERT_TRUE(output->addSource(&source));
        ASSERT_TRUE(eventually([&] { return source.m_frames.load() > 0; }));
        const bool keyboard = role == audio::OutputRole::Keyboard;
        EXPECT_EQ(source.m_policy.load(), keyboard && allowed ? SCHED_FIFO : SCHED_OTHER) << (keyboard ? "keyboard" : "accompaniment");
        output->removeSource(&source);
    }
}

} // namespace
