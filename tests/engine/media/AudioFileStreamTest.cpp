// Audio files streamed from disk: resampling quality, exact seeks and lengths, files that change on
// disk while they play, and a ring that the worker has not filled.
#include "engine/media/AudioFilePlayer.h"
#include "engine/media/MediaEngine.h"
#include "platform/audio/OfflineOutput.h"
#include "tests/engine/media/AudioFiles.h"
#include "tests/engine/media/Signal.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <samplerate.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

// The sample-rate converter's constructor, failing on request: the one way to see what a file whose
// rate needs converting does when the machine cannot give a converter.
namespace {
bool g_failConverter = false;
}

extern "C" SRC_STATE* src_new(int converter, int channels, int* error)
{
    if (g_failConverter) {
        *error = 1; // libsamplerate's "malloc failed"
        return nullptr;
    }
    static const auto real = reinterpret_cast<SRC_STATE* (*)(int, int, int*)>(dlsym(RTLD_NEXT, "src_new"));
    return real(converter, channels, error);
}

using media::testing::tempDir;
using media::testing::writeSine;
using media::testing::writeStereo;

namespace {

constexpr int kBuffer = 256;
constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
const std::string kAlias = "song";

// An engine on an offline output, pulled block by block with the streaming workers settled before
// each block.
struct Rig {
    explicit Rig(int rate) : output(rate, kBuffer), engine(&output) {}

    uint32_t send(const std::string& command)
    {
        std::string reply;
        return engine.sendString(command, reply);
    }
    std::string ask(const std::string& what)
    {
        std::string reply;
        EXPECT_EQ(engine.sendString("status " + kAlias + " " + what, reply), 0u) << what;
        return reply;
    }
    long long number(const std::string& what) { return std::stoll(ask(what)); }
    std::vector<float> pull(int64_t frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        for (int64_t done = 0; done < frames; done += kBuffer) {
            engine.settle();
            output.pull(out.data() + 2 * done, static_cast<int>(std::min<int64_t>(kBuffer, frames - done)));
        }
        return out;
    }

    audio::OfflineOutput output;
    media::MediaEngine engine;
};

// Signal to noise and distortion of the left channel against the best fitting sine of `hz` (with
// any offset), in dB.
double sinad(const std::vector<float>& stereo, size_t from, size_t to, double hz, int rate)
{
    // Least squares over sin, cos and 1: the 3 x 3 normal equations, solved by Cramer's rule.
    double m[3][3] = {}, v[3] = {};
    auto basis = [&](size_t n, double b[3]) {
        const double w = 2 * std::numbers::pi * hz * static_cast<double>(n) / rate;
        b[0] = std::sin(w);
        b[1] = std::cos(w);
        b[2] = 1.0;
    };
    for (size_t n = from; n < to; ++n) {
        double b[3];
        basis(n, b);
        for (int i = 0; i < 3; ++i) {
            v[i] += b[i] * stereo[2 * n];
            for (int j = 0; j < 3; ++j)
                m[i][j] += b[i] * b[j];
        }
    }
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double k[3];
    for (int c = 0; c < 3; ++c) {
        double t[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                t[i][j] = j == c ? v[i] : m[i][j];
        k[c] = det(t) / det(m);
    }
    double signal = 0, noise = 0;
    for (size_t n = from; n < to; ++n) {
        double b[3];
        basis(n, b);
        const double fit = k[0] * b[0] + k[1] * b[1] + k[2] * b[2];
        signal += (k[0] * b[0] + k[1] * b[1]) * (k[0] * b[0] + k[1] * b[1]);
        noise += (stereo[2 * n] - fit) * (stereo[2 * n] - fit);
    }
    return 10 * std::log10(signal / noise);
}

// A 44.1 kHz file on a 48 kHz output. High tones are where interpolating between neighbouring
// samples fails (it measures 62, 20 and 11 dB here); each tone's own linear resampling is measured
// too, so the test shows it would catch that.
TEST(AudioFileStreamTest, ResamplingKeepsTonesClean)
{
    constexpr int kIn = 44100;
    constexpr int kOut = 48000;
    for (const double hz : {1000.0, 10000.0, 15000.0}) {
        SCOPED_TRACE(hz);
        Rig rig(kOut);
        ASSERT_EQ(rig.engine.open("waveaudio", writeSine("tone.wav", kIn, 2.0, hz, kFloatWav), kAlias), 0u);
        ASSERT_EQ(rig.send("play " + kAlias + " from 0"), 0u);
        const auto out = rig.pull(kOut * 3 / 2);
        // From 0.25 s on: the file's abrupt start rings through the filter before that.
        EXPECT_GE(sinad(out, kOut / 4, out.size() / 2, hz, kOut), 90.0);

        std::vector<float> linear(out.size());
        for (size_t n = 0; n < linear.size() / 2; ++n) {
            const double t = static_cast<double>(n) * kIn / kOut;
            const double i = std::floor(t);
            auto at = [&](double k) { return 0.5 * std::sin(2 * std::numbers::pi * hz * k / kIn); };
            linear[2 * n] = static_cast<float>(at(i) + (at(i + 1) - at(i)) * (t - i));
        }
        EXPECT_LT(sinad(linear, kOut / 4, linear.size() / 2, hz, kOut), 90.0);
    }
}

// Every frame tells its own index, so the first frame after a seek shows where the seek landed.
std::pair<double, double> indexSample(int64_t i)
{
    const double v = static_cast<double>((i * 7919) % 65536) / 65536.0 - 0.5;
    return {v, -v};
}

TEST(AudioFileStreamTest, SeeksLandOnTheFrameOfTheirMillisecond)
{
    constexpr int kRate = 48000;
    Rig rig(kRate);
    ASSERT_EQ(rig.engine.open("waveaudio", writeStereo("index.wav", kRate, kRate * 3, indexSample, kFloatWav), kAlias), 0u);
    for (const int ms : {0, 1, 999, 1234, 2999, 1}) {
        SCOPED_TRACE(ms);
        const int64_t frame = int64_t{ms} * kRate / 1000;
        ASSERT_EQ(rig.send("play " + kAlias + " from " + std::to_string(ms)), 0u);
        auto out = rig.pull(kBuffer);
        EXPECT_EQ(out[0], static_cast<float>(indexSample(frame).first));
        EXPECT_EQ(out[2 * 40 + 1], static_cast<float>(indexSample(frame + 40).second));

        ASSERT_EQ(rig.send("seek " + kAlias + " to " + std::to_string(ms)), 0u);
        ASSERT_EQ(rig.send("play " + kAlias), 0u);
        out = rig.pull(kBuffer);
        EXPECT_EQ(out[0], static_cast<float>(indexSample(frame).first));
    }
}

// An output that drops what the sound server still held steps its sources back: the frames the player
// played are heard again, at the volume in force now, and its position says what was heard. The silence
// it left after a pause is not stepped over, nor anything before a seek.
TEST(AudioFileStreamTest, ARewindPlaysAgainWhatWasNotHeard)
{
    constexpr int kRate = 48000;
    Rig rig(kRate);
    ASSERT_EQ(rig.engine.open("waveaudio", writeStereo("index.wav", kRate, kRate * 3, indexSample, kFloatWav), kAlias), 0u);
    const auto expectFrames = [](const std::vector<float>& out, int64_t first, float gain) {
        for (const size_t i : {size_t{0}, size_t{1}, out.size() / 2 - 1}) {
            const float left = static_cast<float>(indexSample(first + static_cast<int64_t>(i)).first);
            ASSERT_EQ(out[2 * i], left * gain) << "frame " << first + static_cast<int64_t>(i);
        }
    };

    ASSERT_EQ(rig.send("play " + kAlias + " from 0"), 0u);
    rig.pull(4864);
    rig.engine.source().rewind(1024);
    EXPECT_EQ(rig.number("position"), (4864 - 1024) * 1000 / kRate);
    ASSERT_EQ(rig.send("setaudio " + kAlias + " left volume to 500"), 0u);
    ASSERT_EQ(rig.send("setaudio " + kAlias + " right volume to 500"), 0u);
    expectFrames(rig.pull(1024), 4864 - 1024, 0.5f);
    expectFrames(rig.pull(256), 4864, 0.5f);

    // Paused 512 frames ago: of the last 812 frames only 300 were the file's.
    ASSERT_EQ(rig.send("pause " + kAlias), 0u);
    rig.pull(512);
    rig.engine.source().rewind(812);
    EXPECT_EQ(rig.number("position"), (5120 - 300) * 1000 / kRate);
    ASSERT_EQ(rig.send("resume " + kAlias), 0u);
    expectFrames(rig.pull(256), 5120 - 300, 0.5f);

    // Nothing before the place a play starts from plays again.
    ASSERT_EQ(rig.send("play " + kAlias + " from 2000"), 0u);
    rig.pull(256);
    rig.engine.source().rewind(10000);
    EXPECT_EQ(rig.number("position"), 2000);
    expectFrames(rig.pull(256), 2 * kRate, 0.5f);
}

// After a seek the converter starts afresh: what plays is the same as from a newly opened file.
TEST(AudioFileStreamTest, ASeekResetsTheResampler)
{
    const std::string path = writeSine("reset.wav", 44100, 3.0, 9000.0, kFloatWav);
    Rig played(48000);
    ASSERT_EQ(played.engine.open("waveaudio", path, kAlias), 0u);
    ASSERT_EQ(played.send("play " + kAlias + " from 0"), 0u);
    played.pull(48000);
    ASSERT_EQ(played.send("play " + kAlias + " from 1234"), 0u);
    const auto afterSeek = played.pull(4096);

    Rig fresh(48000);
    ASSERT_EQ(fresh.engine.open("waveaudio", path, kAlias), 0u);
    ASSERT_EQ(fresh.send("play " + kAlias + " from 1234"), 0u);
    EXPECT_EQ(afterSeek, fresh.pull(4096));
}

// The length is the file's frames in whole milliseconds, and play ends on the file's last frame.
TEST(AudioFileStreamTest, LengthAndEndAreFrameExact)
{
    constexpr int kRate = 44100;
    struct Case {
        int64_t frames;
        long long lengthMs;
    };
    for (const Case c : {Case{88244, 2000}, Case{88245, 2001}, Case{44, 0}, Case{1, 0}}) {
        SCOPED_TRACE(c.frames);
        Rig rig(kRate);
        const auto constant = [](int64_t) { return std::pair{0.25, 0.25}; };
        ASSERT_EQ(rig.engine.open("waveaudio", writeStereo("exact.wav", kRate, c.frames, constant, kFloatWav), kAlias), 0u);
        EXPECT_EQ(rig.number("length"), c.lengthMs);
        ASSERT_EQ(rig.send("play " + kAlias + " from 0"), 0u);
        const auto out = rig.pull(c.frames + 4 * kBuffer);
        int64_t sounding = 0;
        for (size_t i = 0; i < out.size(); i += 2)
            sounding += out[i] != 0.0f ? 1 : 0;
        EXPECT_EQ(sounding, c.frames);
        EXPECT_EQ(rig.ask("mode"), "stopped");
        EXPECT_EQ(rig.number("position"), c.lengthMs);
    }
}

// A file far longer than anything that would fit in memory decoded (19 hours: a sparse file of
// silence, 16-bit mono at 1 kHz) keeps its whole length and plays to its very end.
TEST(AudioFileStreamTest, LongFilesPlayToTheirEnd)
{
    constexpr uint32_t kFrames = 70'000'000;
    const std::string path = (tempDir() / "long.wav").string();
    {
        auto le = [](uint32_t v, int bytes) {
            std::string s;
            for (int i = 0; i < bytes; ++i)
                s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
            return s;
        };
        const uint32_t dataBytes = kFrames * 2;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "RIFF" << le(36 + dataBytes, 4) << "WAVEfmt " << le(16, 4) << le(1, 2) << le(1, 2) << le(1000, 4)
            << le(2000, 4) << le(2, 2) << le(16, 2) << "data" << le(dataBytes, 4);
    }
    std::filesystem::resize_file(path, 44 + uint64_t{kFrames} * 2); // zeros that take no room on disk

    Rig rig(44100);
    ASSERT_EQ(rig.engine.open("waveaudio", path, kAlias), 0u);
    EXPECT_EQ(rig.number("length"), 70'000'000);
    ASSERT_EQ(rig.send("play " + kAlias + " from 69999700"), 0u);
    rig.pull(44100 / 10);
    EXPECT_EQ(rig.number("position"), 69'999'800);
    rig.pull(44100 / 2);
    EXPECT_EQ(rig.ask("mode"), "stopped");
    EXPECT_EQ(rig.number("position"), 70'000'000);
    EXPECT_EQ(rig.send("close " + kAlias), 0u);
    std::filesystem::remove(path);
}

// A file cut short or written over while it plays ends its playback without a sound from the new
// bytes; one replaced by a rename plays on from the file that was opened. Nothing crashes.
TEST(AudioFileStreamTest, FileChangedWhilePlayingEndsQuietly)
{
    constexpr int kRate = 44100;
    enum class Change { CutToNothing, CutInHalf, WrittenOver, RenamedOver };
    for (const Change change : {Change::CutToNothing, Change::CutInHalf, Change::WrittenOver, Change::RenamedOver}) {
        SCOPED_TRACE(static_cast<int>(change));
        Rig rig(kRate);
        const std::string path = writeSine("changing.wav", kRate, 3.0);
        // Loud noise, the same size as the file: heard at all, it shows above the sine's 0.5.
        const std::string noise = writeStereo("noise.wav", kRate, kRate * 3, [](int64_t i) {
            const double v = (i * 2654435761u % 1000) / 1000.0 > 0.5 ? 0.99 : -0.99;
            return std::pair{v, v};
        });
        ASSERT_EQ(rig.engine.open("waveaudio", path, kAlias), 0u);
        ASSERT_EQ(rig.send("play " + kAlias + " from 0"), 0u);
        rig.pull(kRate / 10);
        switch (change) {
        case Change::CutToNothing:
            std::filesystem::resize_file(path, 0);
            break;
        case Change::CutInHalf:
            std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
            break;
        case Change::WrittenOver: {
            std::ifstream in(noise, std::ios::binary);
            std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
            out << in.rdbuf();
            break;
        }
        case Change::RenamedOver:
            std::filesystem::rename(noise, path);
            break;
        }
        const auto out = rig.pull(kRate * 4);
        for (size_t i = 0; i < out.size(); i += 2)
            ASSERT_LE(std::abs(out[i]), 0.5f + 1e-4f) << i;
        EXPECT_EQ(rig.ask("mode"), "stopped");
        EXPECT_EQ(rig.number("position"), 3000);
        if (change == Change::RenamedOver) {
            // Played to its end: the file's last tenth of a second (pulled from 0.1 s on) still sounds.
            const size_t lastTenth = 2 * static_cast<size_t>(kRate * 28 / 10);
            EXPECT_GT(media::testing::rms(out, lastTenth, lastTenth + 2 * kRate / 10), 0.25); // the sines give 0.28
        }
        EXPECT_EQ(rig.send("play " + kAlias + " from 1000"), 0u);
        rig.pull(kRate / 10);
        EXPECT_EQ(rig.send("close " + kAlias), 0u);
    }
}

// The audio thread never waits for the worker: while a run's start is not there the player says it is
// not ready, so that an output that can wait lets what it already queued play on; an output that renders
// anyway gets silence, counted, and the position holds until the frames arrive.
TEST(AudioFileStreamTest, AnUnfilledRingIsNotReadyPlaysSilenceAndHoldsItsPlace)
{
    auto reader = media::AudioFileReader::open(writeSine("unfilled.wav", 48000, 1.0));
    ASSERT_NE(reader, nullptr);
    auto opened = media::AudioFilePlayer::open(std::move(reader), 48000);
    ASSERT_NE(opened, nullptr);
    media::AudioFilePlayer& player = *opened;
    EXPECT_TRUE(player.ready(kBuffer)) << "a stopped player has nothing to wait for";
    // A ticket the worker was never asked for: nothing it reads belongs to the run being played.
    player.seekPrepared(0, 77);
    player.play();
    player.waitUntilBuffered();
    EXPECT_FALSE(player.ready(kBuffer));
    std::vector<float> out(2 * kBuffer);
    player.render(out.data(), kBuffer);
    EXPECT_EQ(out, std::vector<float>(2 * kBuffer));
    EXPECT_EQ(player.underrunFrames(), kBuffer);
    EXPECT_EQ(player.positionMs(), 0);

    player.seekPrepared(500, player.prepareSeek(500));
    player.waitUntilBuffered();
    EXPECT_TRUE(player.ready(kBuffer));
    player.render(out.data(), kBuffer);
    EXPECT_NE(out, std::vector<float>(2 * kBuffer));
    EXPECT_EQ(player.underrunFrames(), kBuffer);
    EXPECT_EQ(player.positionMs(), 500 + kBuffer * 1000 / 48000);
}

// A seek the decoder cannot make (a FLAC file cut short on disk: its seek table points past the end)
// ends the play where a user would see it end, instead of a device that plays for ever with its
// position frozen.
TEST(AudioFileStreamTest, ASeekThatFailsEndsThePlay)
{
    constexpr int kRate = 48000;
    Rig rig(kRate);
    const std::string path = writeSine("cut.flac", kRate, 3.0, 440.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    ASSERT_EQ(rig.engine.open("waveaudio", path, kAlias), 0u);
    ASSERT_EQ(rig.send("play " + kAlias + " from 0"), 0u);
    rig.pull(kRate / 10);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 10);
    ASSERT_EQ(rig.send("play " + kAlias + " from 2500"), 0u);
    rig.pull(kRate / 2);
    EXPECT_EQ(rig.ask("mode"), "stopped");
    EXPECT_EQ(rig.number("position"), 3000);
}

// A file that needs converting to the output's rate is refused when no converter can be made, rather
// than opened as a success that plays nothing.
TEST(AudioFileStreamTest, NoConverterRefusesTheOpen)
{
    Rig rig(48000);
    const std::string path = writeSine("converted.wav", 44100, 0.5);
    g_failConverter = true;
    const uint32_t refused = rig.engine.open("waveaudio", path, kAlias);
    g_failConverter = false;
    EXPECT_EQ(refused, media::code(media::MediaError::OutOfResources));
    EXPECT_EQ(rig.send("status " + kAlias + " mode"), media::code(media::MediaError::UnknownAlias));
    EXPECT_EQ(rig.engine.open("waveaudio", path, kAlias), 0u);
}

} // namespace
