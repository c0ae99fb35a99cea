// The mixer between the GUI thread's commands and the audio thread's blocks.
#include "engine/media/DeviceMixer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

using media::DeviceMixer;
using media::DevicePlayer;
using Op = DeviceMixer::Command::Op;

namespace {

// Marks every block it renders and logs the transport calls that reach it, in order, without
// allocating (the log is written on the audio thread).
class ProbePlayer final : public DevicePlayer {
public:
    void render(float* out, int) noexcept override
    {
        out[0] += 1.0f;
        renders.fetch_add(1, std::memory_order_relaxed);
    }
    int64_t lengthMs() const override { return 1'000'000; }
    void seek(int64_t ms) override
    {
        log('s');
        m_positionMs.store(ms);
    }
    void play() override
    {
        log('p');
        m_mode.store(Mode::Playing);
    }
    void pause() override
    {
        log('z');
        m_mode.store(Mode::Paused);
    }
    void stop() override
    {
        log('x');
        m_mode.store(Mode::Stopped);
    }

    std::atomic<int64_t> renders{0};
    std::array<char, 1 << 16> calls{};
    size_t callCount = 0;

private:
    void log(char c)
    {
        if (callCount < calls.size())
            calls[callCount++] = c;
    }
};

// The audio thread renders block after block while this thread sends commands as fast as the ring
// takes them: the device is in every block, and every command arrives, in order.
TEST(DeviceMixerTest, EveryBlockIsRenderedWhileTheGuiSideIsBusy)
{
    DeviceMixer mixer(48000);
    auto owned = std::make_unique<ProbePlayer>();
    ProbePlayer& probe = *owned;
    const int slot = mixer.attach(std::move(owned));
    ASSERT_EQ(slot, 0);

    constexpr int kCommands = 10000;
    std::atomic<bool> done{false};
    int blocks = 0;
    int unmarked = 0;
    std::thread audio([&] {
        std::array<float, 2 * 64> out{};
        while (!done.load()) {
            out.fill(0.0f);
            mixer.render(out.data(), 64);
            ++blocks;
            unmarked += out[0] == 1.0f ? 0 : 1;
        }
    });

    // What each command leads to on the device: play from (seek, play), pause, resume, seek (stop,
    // seek), volume (no transport call).
    std::vector<char> expected;
    DevicePlayer::Mode mode = DevicePlayer::Mode::Stopped;
    for (int i = 0; i < kCommands; ++i) {
        DeviceMixer::Command c;
        c.slot = static_cast<uint8_t>(slot);
        switch (i % 5) {
        case 0: c.op = Op::Play; c.ms = i; break;
        case 1: c.op = Op::Pause; break;
        case 2: c.op = Op::Resume; break;
        case 3: c.op = Op::Seek; c.ms = i; break;
        default: c.op = Op::Volume; c.left = static_cast<int16_t>(i % 1001); break;
        }
        while (!mixer.post(c))
            std::this_thread::yield();
        using Mode = DevicePlayer::Mode;
        switch (c.op) {
        case Op::Play: expected.insert(expected.end(), {'s', 'p'}); mode = Mode::Playing; break;
        case Op::Pause: if (mode == Mode::Playing) { expected.push_back('z'); mode = Mode::Paused; } break;
        case Op::Resume: if (mode == Mode::Paused) { expected.push_back('p'); mode = Mode::Playing; } break;
        case Op::Seek: expected.insert(expected.end(), {'x', 's'}); mode = Mode::Stopped; break;
        default: break;
        }
        (void)probe.mode(); // read back while the audio thread writes
        (void)probe.positionMs();
    }
    while (mixer.applied() != mixer.posted())
        std::this_thread::yield();
    done = true;
    audio.join();

    EXPECT_EQ(unmarked, 0);
    EXPECT_EQ(probe.renders.load(), blocks);
    ASSERT_LE(expected.size(), probe.calls.size());
    EXPECT_EQ(std::string(probe.calls.data(), probe.callCount), std::string(expected.begin(), expected.end()));
}

// A closed device leaves the audio thread's hands before the GUI thread destroys it, and its slot
// is free again afterwards.
TEST(DeviceMixerTest, AClosedDeviceComesBackBeforeItIsDestroyed)
{
    DeviceMixer mixer(48000);
    for (int i = 0; i < DeviceMixer::kSlots; ++i)
        ASSERT_EQ(mixer.attach(std::make_unique<ProbePlayer>()), i);
    EXPECT_EQ(mixer.attach(std::make_unique<ProbePlayer>()), -1);

    DeviceMixer::Command close;
    close.op = Op::Close;
    close.slot = 3;
    ASSERT_TRUE(mixer.post(close));
    std::vector<int> freed;
    mixer.collect([&](int slot) { freed.push_back(slot); });
    EXPECT_TRUE(freed.empty()); // the audio thread has not let go of it yet
    EXPECT_NE(mixer.player(3), nullptr);

    std::array<float, 2 * 64> out{};
    mixer.render(out.data(), 64);
    EXPECT_EQ(out[0], 15.0f); // the other fifteen
    mixer.collect([&](int slot) { freed.push_back(slot); });
    EXPECT_EQ(freed, std::vector<int>{3});
    EXPECT_EQ(mixer.player(3), nullptr);
    EXPECT_EQ(mixer.attach(std::make_unique<ProbePlayer>()), 3);
}

} // namespace

// The mixer lets its output rest only once no device has played for a few seconds, so that what a
// stopped song leaves ringing still fades out; a device playing again wakes it at once. Seconds at the
// output's rate, whatever rate the device opened at.
TEST(DeviceMixerTest, IdleOnlyAfterSecondsWithoutADevicePlaying)
{
    for (const int rate : {22050, 48000, 192000}) {
        SCOPED_TRACE(rate);
        DeviceMixer mixer(rate);
        auto owned = std::make_unique<ProbePlayer>();
        const int slot = mixer.attach(std::move(owned));
        ASSERT_GE(slot, 0);
        std::array<float, 2 * 512> out{};
        const auto renderSeconds = [&](double seconds) {
            for (int frames = 0; frames < seconds * rate; frames += 512)
                mixer.render(out.data(), 512);
        };
        const auto send = [&](Op op) {
            DeviceMixer::Command c;
            c.op = op;
            c.slot = static_cast<uint8_t>(slot);
            ASSERT_TRUE(mixer.post(c));
        };

        send(Op::Play);
        renderSeconds(10);
        EXPECT_FALSE(mixer.idle()) << "a playing device keeps the output running";
        send(Op::Stop);
        renderSeconds(1);
        EXPECT_FALSE(mixer.idle()) << "a second after the stop the tail may still ring";
        renderSeconds(3);
        EXPECT_TRUE(mixer.idle());
        send(Op::Play);
        mixer.render(out.data(), 512);
        EXPECT_FALSE(mixer.idle());
    }
}
