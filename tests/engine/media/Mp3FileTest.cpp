// MPEG audio files as users have them, made here with sox, lame and twolame: tagged and untagged, VBR
// that starts above or below its average bitrate, free format, joined from files of another channel
// mode or rate, cut short. Each plays whole at its length and pitch, its seeks land on their frame, and
// what the decoder would get wrong is refused or cut off, never played as noise.
#include "engine/media/AudioFileReader.h"
#include "engine/media/MediaEngine.h"
#include "platform/audio/OfflineOutput.h"
#include "platform/media/MediaError.h"
#include "tests/engine/media/AudioFiles.h"
#include "tests/engine/media/Signal.h"
#include "tests/support/Skip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using media::testing::rms;
using media::testing::tempDir;
using media::testing::toneHz;

namespace {

constexpr int kOutputRate = 48000;
constexpr int kBuffer = 256;
constexpr double kToneHz = 1000.0;
const std::string kAlias = "song";
const std::string kCorpus = PIANO_CORPUS_DIR;

// Without a LAME tag the decoder cannot cut what the encoder put around the sound: lame's 576 frames of
// look-ahead and the decoder's 529 before it, and the last frame's padding after it.
constexpr int64_t kUntaggedDelay = 576 + 529;
constexpr int64_t kMpegFrame = 1152;

std::string pathOf(const std::string& name) { return (tempDir() / name).string(); }

// The encoders come with the build's dependencies (tools/install-deps.sh).
bool encodersInstalled()
{
    return std::system("{ command -v sox && command -v lame && command -v twolame; } >/dev/null 2>&1") == 0;
}

// Runs shell commands in the test's folder.
bool make(const std::string& commands)
{
    const std::string line = "cd '" + tempDir().string() + "' && (" + commands + ") >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

// A sine of the test's tone, amplitude 0.5, as a wav file.
std::string sine(const std::string& name, int rate, int channels, double seconds)
{
    return "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " + name + " synth " +
           std::to_string(seconds) + " sine 1000 vol 0.5";
}

std::vector<float> readAll(media::AudioFileReader& reader)
{
    std::vector<float> out(static_cast<size_t>(2 * reader.frames()));
    EXPECT_EQ(reader.read(out.data(), reader.frames()), reader.frames());
    float extra[2];
    EXPECT_EQ(reader.read(extra, 1), 0);
    return out;
}

struct MadeFile {
    std::string name;
    int rate;          // the rate it plays at: its first frame's
    double seconds;    // of the tone at its end, which ends the sound put in
    int64_t minFrames; // the length it must report, in frames at `rate`
    int64_t maxFrames;
};

// Tagged files are cut to the sound exactly; untagged ones hold the encoder's delay and padding too.
MadeFile tagged(std::string name, int rate, int64_t frames, double toneSeconds)
{
    return {std::move(name), rate, toneSeconds, frames, frames};
}
MadeFile untagged(std::string name, int rate, int64_t frames, double toneSeconds)
{
    return {std::move(name), rate, toneSeconds, frames + kUntaggedDelay, frames + kUntaggedDelay + kMpegFrame - 1};
}

class Mp3FileTest : public ::testing::Test {
protected:
    // Made once for every test of the suite: encoding takes a few seconds.
    static void SetUpTestSuite()
    {
        if (!encodersInstalled())
            return;
        s_made =
            make(sine("cbr.wav", 44100, 2, 2.0) + " && lame --quiet -b 128 cbr.wav cbr.mp3") &&
            // VBR without a VBR header: noise first (high bitrates) or silence first (the lowest), then the tone.
            make("sox -n -r 44100 -c 2 loud.wav synth 3 whitenoise vol 0.5 : synth 9 sine 1000 vol 0.5"
                 " && lame --quiet -t -V 2 loud.wav vbr-loud-start.mp3") &&
            make("sox -n -r 44100 -c 2 quiet.wav trim 0 3 : synth 3 whitenoise vol 0.5 : synth 2 sine 1000 vol 0.5"
                 " && lame --quiet -t -V 2 quiet.wav vbr-quiet-start.mp3") &&
            // A mono file and a stereo one joined frame by frame: the channel mode changes at the join.
            make(sine("mono.wav", 44100, 1, 0.3) + " && lame --quiet -t -m m mono.wav mono.mp3 && " +
                 sine("stereo.wav", 44100, 2, 3.0) + " && lame --quiet -t -m s stereo.wav stereo.mp3" +
                 " && cat mono.mp3 stereo.mp3 > mode-change.mp3") &&
            // MPEG-2 at 22.05 kHz, then MPEG-1 at 44.1 kHz: the rate changes at the join.
            make(sine("low.wav", 22050, 1, 0.5) + " && lame --quiet -t low.wav low.mp3 && " +
                 sine("high.wav", 44100, 2, 2.0) + " && lame --quiet -t high.wav high.mp3" +
                 " && cat low.mp3 high.mp3 > rate-change.mp3") &&
            // 44.1 kHz then 48 kHz: the decoder converts the second part by a ratio that is no power of two.
            make(sine("first.wav", 44100, 2, 1.0) + " && lame --quiet -t first.wav first.mp3 && " +
                 sine("second.wav", 48000, 2, 2.0) + " && lame --quiet -t second.wav second.mp3" +
                 " && cat first.mp3 second.mp3 > rate-change-48.mp3") &&
            make(sine("free.wav", 44100, 2, 2.0) + " && lame --quiet --freeformat -b 320 free.wav free-format.mp3") &&
            // At 64 kbit/s: at lame's default rate for this file its first frame has no room for the tag.
            make(sine("mpeg2.wav", 22050, 1, 1.0) + " && lame --quiet -b 64 mpeg2.wav mpeg2.mp3") &&
            make(sine("layer2.wav", 48000, 2, 2.0) + " && twolame --quiet -b 192 layer2.wav layer2.mp3") &&
            make(sine("short.wav", 44100, 2, 0.5) + " && lame --quiet short.wav short.mp3");
    }

    void SetUp() override
    {
        if (!encodersInstalled())
            PIANO_SKIP_WITHOUT("sox, lame and twolame, to make the mp3 files");
        ASSERT_TRUE(s_made) << "making the mp3 files failed";
    }

    static inline bool s_made = false;

    static std::vector<MadeFile> playable()
    {
        return {
            tagged("cbr.mp3", 44100, 88200, 2.0),
            untagged("vbr-loud-start.mp3", 44100, 12 * 44100, 9.0),
            untagged("vbr-quiet-start.mp3", 44100, 8 * 44100, 2.0),
            tagged("free-format.mp3", 44100, 88200, 2.0),
            tagged("mpeg2.mp3", 22050, 22050, 1.0),
            tagged("short.mp3", 44100, 22050, 0.5),
            // Layer II has no encoder delay; its last frame is filled up.
            {"layer2.mp3", 48000, 2.0, 96000, 96000 + kMpegFrame - 1},
            // The joined files hold both parts with their own delays.
            {"mode-change.mp3", 44100, 3.0, int64_t{44100 * 33 / 10} + 2 * kUntaggedDelay,
             int64_t{44100 * 33 / 10} + 2 * (kUntaggedDelay + kMpegFrame)},
            {"rate-change.mp3", 22050, 2.0, 22050 * 5 / 2 + kUntaggedDelay / 2 * 3,
             22050 * 5 / 2 + (kUntaggedDelay + kMpegFrame) / 2 * 3},
        };
    }
};

// Through the engine at 48 kHz, as the player plays them: the length within one MPEG frame of the sound
// the file holds, the tone at its pitch and level up to the end, and the end at exactly that length.
TEST_F(Mp3FileTest, MadeFilesPlayWholeAtTheirLengthAndPitch)
{
    for (const MadeFile& f : playable()) {
        SCOPED_TRACE(f.name);
        audio::OfflineOutput output(kOutputRate, kBuffer);
        media::MediaEngine engine(&output);
        std::string reply;
        ASSERT_EQ(engine.open("MPEGvideo", pathOf(f.name), kAlias), 0u);
        ASSERT_EQ(engine.sendString("status " + kAlias + " length", reply), 0u);
        const long long length = std::stoll(reply);
        EXPECT_GE(length, f.minFrames * 1000 / f.rate);
        EXPECT_LE(length, f.maxFrames * 1000 / f.rate);

        ASSERT_EQ(engine.sendString("play " + kAlias + " from 0", reply), 0u);
        std::vector<float> out;
        for (int64_t pulled = 0; pulled < (length + 1000) * kOutputRate / 1000; pulled += kBuffer) {
            engine.settle();
            out.resize(out.size() + 2 * kBuffer);
            output.pull(out.data() + out.size() - 2 * kBuffer, kBuffer);
        }
        ASSERT_EQ(engine.sendString("status " + kAlias + " mode", reply), 0u);
        EXPECT_EQ(reply, "stopped");
        ASSERT_EQ(engine.sendString("status " + kAlias + " position", reply), 0u);
        EXPECT_EQ(std::stoll(reply), length);

        // The last 0.2 s of the tone before the last 0.05 s, wherever the encoder's delay put it; and
        // nothing sounds after the length.
        const double soundEnd = static_cast<double>(f.minFrames) / f.rate;
        const auto from = static_cast<size_t>((soundEnd - 0.25) * kOutputRate);
        const auto to = static_cast<size_t>((soundEnd - 0.05) * kOutputRate);
        ASSERT_GT(soundEnd, 0.3);
        EXPECT_NEAR(toneHz(out, from, to, kOutputRate), kToneHz, 1.0);
        EXPECT_NEAR(rms(out, 2 * from, 2 * to), 0.5 / std::sqrt(2.0), 0.03);
        const auto after = static_cast<size_t>((length + 20) * kOutputRate / 1000);
        EXPECT_LT(rms(out, 2 * after), 1e-4);
    }
}

// A joined file plays its parts one after the other, whole: the frames of the mode change's parts come
// out exactly as each part gives them alone (a mono part on both channels), nothing lost, nothing
// added; the rate change's second part, converted, takes its own length at the first part's rate.
TEST_F(Mp3FileTest, JoinedFilesPlayBothPartsWhole)
{
    auto joined = media::AudioFileReader::open(pathOf("mode-change.mp3"));
    auto mono = media::AudioFileReader::open(pathOf("mono.mp3"));
    auto stereo = media::AudioFileReader::open(pathOf("stereo.mp3"));
    ASSERT_TRUE(joined && mono && stereo);
    ASSERT_EQ(joined->frames(), mono->frames() + stereo->frames());
    std::vector<float> parts = readAll(*mono);
    const std::vector<float> second = readAll(*stereo);
    parts.insert(parts.end(), second.begin(), second.end());
    EXPECT_EQ(readAll(*joined), parts);

    auto rateChange = media::AudioFileReader::open(pathOf("rate-change.mp3"));
    auto low = media::AudioFileReader::open(pathOf("low.mp3"));
    auto high = media::AudioFileReader::open(pathOf("high.mp3"));
    ASSERT_TRUE(rateChange && low && high);
    EXPECT_EQ(rateChange->sampleRate(), 22050);
    EXPECT_EQ(rateChange->frames(), low->frames() + high->frames() / 2);
    const std::vector<float> all = readAll(*rateChange);
    EXPECT_NEAR(toneHz(all, static_cast<size_t>(low->frames()) + 2000, all.size() / 2 - 2000, 22050), kToneHz, 1.0);

    // 44.1 kHz then 48 kHz: converted by a ratio the decoder rounds frame by frame.
    auto rate48 = media::AudioFileReader::open(pathOf("rate-change-48.mp3"));
    auto first = media::AudioFileReader::open(pathOf("first.mp3"));
    auto second48 = media::AudioFileReader::open(pathOf("second.mp3"));
    ASSERT_TRUE(rate48 && first && second48);
    EXPECT_NEAR(static_cast<double>(rate48->frames()),
                static_cast<double>(first->frames()) + static_cast<double>(second48->frames()) * 44100 / 48000, 2.0);
    const std::vector<float> all48 = readAll(*rate48);
    EXPECT_NEAR(toneHz(all48, static_cast<size_t>(first->frames()) + 2000, all48.size() / 2 - 2000, 44100), kToneHz, 1.0);
}

// A seek gives the frames that playing from the start gives there, also in the middle of an MPEG frame,
// where a VBR file's bit reservoir reaches many frames back, and past a change of mode or rate.
TEST_F(Mp3FileTest, SeeksLandOnTheirFrame)
{
    struct Case {
        const char* name;
        int slack; // frames a seek may land beside its target: the 48 kHz part's conversion rounds
    };
    for (const Case c : {Case{"cbr.mp3", 0}, Case{"vbr-loud-start.mp3", 0}, Case{"vbr-quiet-start.mp3", 0},
                         Case{"free-format.mp3", 0}, Case{"layer2.mp3", 0}, Case{"mode-change.mp3", 0},
                         Case{"rate-change.mp3", 0}, Case{"rate-change-48.mp3", 2}}) {
        SCOPED_TRACE(c.name);
        auto reader = media::AudioFileReader::open(pathOf(c.name));
        ASSERT_NE(reader, nullptr);
        const std::vector<float> all = readAll(*reader);
        const int64_t frames = reader->frames();
        constexpr int64_t kRead = 2048;
        for (const int64_t target : {int64_t{1}, int64_t{600}, 7 * kMpegFrame + 5, frames / 3, frames / 2,
                                     frames * 9 / 10, frames - kRead}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(reader->seek(target));
            std::vector<float> got(2 * kRead);
            ASSERT_EQ(reader->read(got.data(), kRead), kRead);
            bool landed = false;
            for (int shift = -c.slack; shift <= c.slack && !landed; ++shift) {
                const int64_t at = target + shift;
                if (at < 0 || at + kRead > frames)
                    continue;
                // The decoder's output for a frame of another mode differs in the last bit of a float
                // with the synthesis it happens to have set up.
                landed = std::equal(got.begin(), got.end(), all.begin() + 2 * at,
                                    [](float a, float b) { return std::abs(a - b) <= 1e-6f; });
            }
            EXPECT_TRUE(landed);
        }
        ASSERT_TRUE(reader->seek(frames));
        float one[2];
        EXPECT_EQ(reader->read(one, 1), 0);
    }
}

// Free-format layer II, which the decoder would play as loud noise: refused alone, and where it follows
// ordinary frames the file ends before it. A file cut short plays what it holds.
TEST_F(Mp3FileTest, WhatCannotBeDecodedRightIsRefusedOrCut)
{
    ASSERT_TRUE(make(sine("free2.wav", 44100, 2, 1.0) +
                     " && twolame --quiet --freeformat -b 192 free2.wav free-layer2.mp3 && " +
                     sine("plain2.wav", 44100, 2, 1.0) + " && twolame --quiet -b 192 plain2.wav plain-layer2.mp3" +
                     " && cat plain-layer2.mp3 free-layer2.mp3 > then-free-layer2.mp3" +
                     " && head -c 20000 cbr.mp3 > cut.mp3"));
    EXPECT_EQ(media::AudioFileReader::open(pathOf("free-layer2.mp3")), nullptr);
    audio::OfflineOutput output(kOutputRate, kBuffer);
    media::MediaEngine engine(&output);
    EXPECT_EQ(engine.open("MPEGvideo", pathOf("free-layer2.mp3"), kAlias), media::code(media::MediaError::BadFileFormat));

    auto plain = media::AudioFileReader::open(pathOf("plain-layer2.mp3"));
    auto mixed = media::AudioFileReader::open(pathOf("then-free-layer2.mp3"));
    ASSERT_TRUE(plain && mixed);
    EXPECT_EQ(mixed->frames(), plain->frames());
    float peak = 0;
    for (const float v : readAll(*mixed))
        peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 0.6f); // the tone's 0.5 and its ripple; the noise reaches full scale

    auto cut = media::AudioFileReader::open(pathOf("cut.mp3"));
    ASSERT_NE(cut, nullptr);
    // 20000 bytes of 128 kbit/s, less the tag's frame: the whole frames of 418 bytes that fit, about 1.2 s
    // of the 2 s, each with the encoder's delay, which the tag that no longer matches cannot cut.
    EXPECT_NEAR(static_cast<double>(cut->frames()), (20000.0 - 418) / 418 * kMpegFrame, kMpegFrame);
    (void)readAll(*cut);
}

// Files from another suite, damaged ones among them: whatever opens reads exactly the frames its length
// counts, so that the position at its end is its length.
TEST(Mp3CorpusTest, FilesReadExactlyTheirLength)
{
    PIANO_NEED_CORPUS();
    int opened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus + "/mp3/taglib-tests-data")) {
        if (entry.path().extension() != ".mp3")
            continue;
        SCOPED_TRACE(entry.path().string());
        auto reader = media::AudioFileReader::open(entry.path().string());
        if (!reader)
            continue;
        ++opened;
        (void)readAll(*reader);
        ASSERT_TRUE(reader->seek(reader->frames() / 2));
        std::vector<float> rest(static_cast<size_t>(2 * reader->frames()));
        EXPECT_EQ(reader->read(rest.data(), reader->frames()), reader->frames() - reader->frames() / 2);
    }
    EXPECT_GE(opened, 10);
}

} // namespace
