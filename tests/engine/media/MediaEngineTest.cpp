/*
 * Tests a media engine that takes text commands and plays into an offline audio output, which the
 * test pulls by hand so that playback time moves only when frames are pulled. The fixture opens
 * devices with open, sends commands through sendString, and reads status replies back as numbers
 * or mode words. Its pull calls settle before each block, so the engine's streaming work catches
 * up before the output renders. Tests cover the command language, open failures, the device slot
 * limit, file lengths, transport timing, volume, resampling, damaged files, and an engine with no
 * output that keeps time on its own thread.
 */
#include "engine/media/MediaEngine.h"
#include "platform/audio/OfflineOutput.h"
#include "tests/engine/media/AudioFiles.h"
#include "tests/engine/media/Signal.h"
#include "tests/support/Skip.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

using media::MediaError;
using media::code;

using media::testing::rms;
using media::testing::tempDir;
using media::testing::writeSine;

namespace {

// Output sample rate. Positions in ms follow from frames pulled at this rate: 100 ms is 4410
// frames.
constexpr int kRate = 44100;
// Frames per block in pull. 512 frames at 44100 Hz is about 11.6 ms, which is where the one-buffer
// length tolerance below comes from.
constexpr int kBuffer = 512;
// A 32-hex-digit alias. The command table also sends it in upper case, which resolves to the same
// device.
const std::string kAlias = "0123456789abcdef0123456789abcdef";
// Tests that read files under this directory call PIANO_NEED_CORPUS before using it.
const std::string kCorpus = PIANO_CORPUS_DIR;


// Each test gets a fresh output and a fresh engine, so device slots and mixer sources do not carry
// over between tests.
class MediaEngineTest : public ::testing::Test {
protected:
    audio::OfflineOutput output{kRate, kBuffer};
    // The engine keeps a raw pointer to output. Members are destroyed in reverse order of
    // declaration, so the engine goes before the output it points at.
    std::unique_ptr<media::MediaEngine> engine = std::make_unique<media::MediaEngine>(&output);

    // Returns the raw result code and throws the reply away. It is used wherever a failure is the
    // expected result.
    uint32_t send(const std::string& command)
    {
        std::string reply;
        return engine->sendString(command, reply);
    }
    // Requires success (non-fatal, so the test goes on) and names the command if it fails. The
    // reply is returned even then.
    std::string ask(const std::string& command)
    {
        std::string reply;
        EXPECT_EQ(engine->sendString(command, reply), 0u) << command;
        return reply;
    }
    // std::stoll throws on a reply that is not a number, such as the empty reply of a failed ask,
    // so a broken status command ends the test.
    long long position(const std::string& alias = kAlias) { return std::stoll(ask("status " + alias + " position")); }
    long long length(const std::string& alias = kAlias) { return std::stoll(ask("status " + alias + " length")); }
    std::string mode(const std::string& alias = kAlias) { return ask("status " + alias + " mode"); }

    // Pulls frames through the output block by block as the audio device would, returning them
    // interleaved. Before each block the streaming workers get to read ahead, as they do in real time.
    std::vector<float> pull(int frames)
    {
        // Interleaved stereo: two floats per frame.
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        // The last block may be short. For example, 4410 frames is eight full blocks (4096 frames)
        // plus 314.
        for (int done = 0; done < frames; done += kBuffer) {
            engine->settle();
            // The offset is 2 * done because the buffer holds two floats per frame.
            output.pull(out.data() + 2 * done, std::min(kBuffer, frames - done));
        }
        return out;
    }
    // The product is widened before dividing, and the division truncates. 50 ms gives exactly 2205
    // frames, but 1 ms gives 44 frames, not 44.1.
    std::vector<float> pullMs(int ms) { return pull(static_cast<int>(int64_t{ms} * kRate / 1000)); }
};

// The command language: spacing and case, every error code, and replies.
TEST_F(MediaEngineTest, CommandsGiveTheirCodes)
{
    // Two seconds at kRate. The status replies below report it as "2000".
    ASSERT_EQ(engine->open("waveaudio", writeSine("two-seconds.wav", kRate, 2.0), kAlias), 0u);
    const std::string a = kAlias;
    struct Case {
        std::string command;
        MediaError expected;
    };
    // The cases run in order against one device, so the transport commands change its state as
    // they go. Numbers are parsed as non-negative 32-bit values: 2147483647 is accepted, while one
    // more, a sign, or trailing letters give BadNumber. A missing word gives BadSyntax. Volume
    // runs from 0 to 1000: 1001 is OutOfRange, but -1 already fails as a number.
    const Case cases[] = {
        {"status " + a + " length", MediaError::None},
        {"  STATUS\t" + a + "   Length  ", MediaError::None},
        {"status 0123456789ABCDEF0123456789ABCDEF length", MediaError::None},
        {"set " + a + " time format milliseconds", MediaError::None},
        {"set " + a + " time format frames", MediaError::UnsupportedParameter},
        {"set " + a + " time", MediaError::BadSyntax},
        {"play " + a + " from 0", MediaError::None},
        {"play " + a, MediaError::None},
        {"play " + a + " from", MediaError::BadSyntax},
        {"play " + a + " from 10 to 20", MediaError::BadSyntax},
        {"play " + a + " from -5", MediaError::BadNumber},
        {"play " + a + " from 12x", MediaError::BadNumber},
        {"play " + a + " from 2147483648", MediaError::BadNumber},
        {"play " + a + " from 99999999999999999999", MediaError::BadNumber},
        {"play " + a + " from 2147483647", MediaError::None},
        {"pause " + a, MediaError::None},
        {"resume " + a, MediaError::None},
        {"stop " + a, MediaError::None},
        {"seek " + a + " to start", MediaError::None},
        {"seek " + a + " to 1000", MediaError::None},
        {"seek " + a + " to middle", MediaError::BadNumber},
        {"seek " + a, MediaError::BadSyntax},
        {"status " + a + " position", MediaError::None},
        {"status " + a, MediaError::BadSyntax},
        {"status " + a + " colour", MediaError::UnsupportedParameter},
        {"setaudio " + a + " left volume to 0", MediaError::None},
        {"setaudio " + a + " right volume to 1000", MediaError::None},
        {"setaudio " + a + " volume to 460", MediaError::None},
        {"setaudio " + a + " left volume to 1001", MediaError::OutOfRange},
        {"setaudio " + a + " left volume to -1", MediaError::BadNumber},
        {"setaudio " + a + " left volume 5", MediaError::BadSyntax},
        {"setaudio " + a + " up volume to 5", MediaError::BadSyntax},
        {"stop ffffffffffffffffffffffffffffffff", MediaError::UnknownAlias},
        {"play  from 0", MediaError::BadSyntax}, // the empty alias of a failed GUID
        {"stop", MediaError::BadSyntax},
        {"stop " + a + " now", MediaError::BadSyntax},
        {"jump " + a, MediaError::UnknownCommand},
        {"open " + a, MediaError::UnknownCommand},
        {"", MediaError::UnknownCommand},
        {" \t ", MediaError::UnknownCommand},
    };
    // The command is quoted in the failure message so that leading and trailing whitespace shows.
    for (const Case& c : cases)
        EXPECT_EQ(send(c.command), code(c.expected)) << '"' << c.command << '"';

    EXPECT_EQ(ask("status " + a + " length"), "2000");
    // After close, the alias is unknown to every command, and a second close fails instead of
    // succeeding again.
    EXPECT_EQ(send("close " + a), 0u);
    EXPECT_EQ(send("status " + a + " length"), code(MediaError::UnknownAlias));
    EXPECT_EQ(send("close " + a), code(MediaError::UnknownAlias));
}

TEST_F(MediaEngineTest, OpenFailsWithItsReason)
{
    PIANO_NEED_CORPUS();
    const std::string mid = kCorpus + "/midi/jazz-soft-test-midi-files/midi/test-c-major-scale.mid";
    const std::string mp3 = kCorpus + "/mp3/taglib-tests-data/xing.mp3";
    const std::string wav = writeSine("short.wav", kRate, 0.1);
    // An mp3 stored under a .mid name. Opening it as Sequencer gives BadFileFormat, so the file is
    // judged by its content, not its extension.
    const std::string mp3NamedMid = (tempDir() / "song.mid").string();
    std::filesystem::copy_file(mp3, mp3NamedMid, std::filesystem::copy_options::overwrite_existing);
    struct Case {
        std::string type, path, alias;
        MediaError expected;
    };
    // The device type is checked by exact name ("MPEGvideo2" and "" are refused). A missing path,
    // a directory and an empty path all give CannotOpenFile. A readable file of the wrong kind
    // gives BadFileFormat. An empty alias or one with a space gives BadAlias.
    const Case cases[] = {
        {"avivideo", wav, kAlias, MediaError::UnsupportedDeviceType},
        {"cdaudio", wav, kAlias, MediaError::UnsupportedDeviceType},
        {"MPEGvideo2", mp3, kAlias, MediaError::UnsupportedDeviceType},
        {"", wav, kAlias, MediaError::UnsupportedDeviceType},
        {"Sequencer", "/nonexistent/tune.mid", kAlias, MediaError::CannotOpenFile},
        {"waveaudio", tempDir().string(), kAlias, MediaError::CannotOpenFile},
        {"MPEGvideo", "", kAlias, MediaError::CannotOpenFile},
        {"Sequencer", mp3NamedMid, kAlias, MediaError::BadFileFormat},
        {"Sequencer", kCorpus + "/midi/jazz-soft-test-midi-files/midi/test-not-a-midi-file.mid", kAlias,
         MediaError::BadFileFormat},
        {"waveaudio", mid, kAlias, MediaError::BadFileFormat},
        {"waveaudio", wav, "", MediaError::BadAlias},
        {"waveaudio", wav, "two words", MediaError::BadAlias},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine->open(c.type, c.path, c.alias), code(c.expected)) << c.type << " " << c.path;

    ASSERT_EQ(engine->open("WAVEAUDIO", wav, kAlias), 0u); // device types compare without case
    // A second open under a name already in use is refused, and the first device stays open: the
    // close that follows succeeds.
    EXPECT_EQ(engine->open("waveaudio", wav, kAlias), code(MediaError::AliasInUse));
    EXPECT_EQ(send("close " + kAlias), 0u);
}

TEST_F(MediaEngineTest, SeveralDevicesUpToTheSlotCount)
{
    const std::string wav = writeSine("short.wav", kRate, 0.1);
    int opened = 0;
    uint32_t result = 0;
    // Opens dev0, dev1 and so on until one open fails. The cap of 100 keeps the loop finite if
    // there were no limit. With 16 slots the seventeenth open fails and opened stays at 16.
    while ((result = engine->open("waveaudio", wav, "dev" + std::to_string(opened))) == 0 && opened < 100)
        ++opened;
    EXPECT_EQ(opened, 16);
    EXPECT_EQ(result, code(MediaError::TooManyDevices));
    // dev3 plays while dev0 is closed. Closing one device leaves the others' transport untouched.
    EXPECT_EQ(send("play dev3 from 0"), 0u);
    EXPECT_EQ(send("close dev0"), 0u);
    pullMs(50);
    EXPECT_EQ(position("dev3"), 50);
    // dev4 was never played, so the same pulled frames leave it at 0.
    EXPECT_EQ(position("dev4"), 0);
    // The slot freed by dev0 takes a new device.
    EXPECT_EQ(engine->open("waveaudio", wav, "again"), 0u);
}

// An output with no room for the engine's mixer: the open says so rather than leave a device that never
// plays and whose position never moves.
TEST(MediaEngineFullOutputTest, OpenIsRefusedWhileTheOutputHasNoRoom)
{
    // A source that renders nothing, used only to fill mixer slots.
    struct Silent : audio::AudioSource {
        void render(float*, int) noexcept override {}
    };
    audio::OfflineOutput output{kRate, kBuffer};
    // kMaxSources of them, so the output has no source slot left for the engine's mixer.
    std::vector<Silent> others(audio::SourceMixer::kMaxSources);
    for (Silent& other : others)
        ASSERT_TRUE(output.addSource(&other));
    media::MediaEngine engine(&output);
    const std::string wav = writeSine("short.wav", kRate, 0.1);
    EXPECT_EQ(engine.open("waveaudio", wav, kAlias), code(MediaError::OutOfResources));
    std::string reply;
    // The refused open leaves no device behind under the alias.
    EXPECT_EQ(engine.sendString("status " + kAlias + " mode", reply), code(MediaError::UnknownAlias));
    // Frees exactly one source slot, which is enough for the engine's open to succeed.
    output.removeSource(&others.back());
    ASSERT_EQ(engine.open("waveaudio", wav, kAlias), 0u);
    ASSERT_EQ(engine.sendString("play " + kAlias + " from 0", reply), 0u);
    std::vector<float> out(2 * kBuffer);
    output.pull(out.data(), kBuffer);
    engine.settle();
    output.pull(out.data(), kBuffer);
    ASSERT_EQ(engine.sendString("status " + kAlias + " position", reply), 0u);
    // Only a nonzero position is asked for: it shows the device was added to the mixer and
    // rendered.
    EXPECT_GT(std::stoll(reply), 0);
}

// Lengths against the lengths their suites state (mp3) or sox reports (wav); the tolerance is one
// output buffer, or one mp3 frame of 1152 samples where the decoder's padding counts.
TEST_F(MediaEngineTest, LengthsMatchTheirReferences)
{
    PIANO_NEED_CORPUS();
    struct Case {
        const char* type;
        std::string path;
        long long lengthMs;
        long long toleranceMs;
    };
    // 512 * 1000 / 44100 is 11 in integer division, plus one, so 12 ms. The mp3 tolerance of 27 ms
    // covers one 1152-sample frame, about 26.1 ms at 44.1 kHz. MIDI lengths must match exactly.
    const long long buffer = kBuffer * 1000 / kRate + 1;
    const std::string wav = kCorpus + "/wav/taglib-tests-data/";
    const std::string mp3 = kCorpus + "/mp3/taglib-tests-data/";
    const Case cases[] = {
        {"waveaudio", wav + "alaw.wav", 3550, buffer},
        {"waveaudio", wav + "pcm_with_fact_chunk.wav", 3675, buffer},
        {"waveaudio", wav + "empty.wav", 3675, buffer},
        {"waveaudio", wav + "float64.wav", 97, buffer},
        {"waveaudio", wav + "rf64.wav", 50, buffer},
        {"waveaudio", wav + "uint8we.wav", 2936, buffer},
        {"MPEGvideo", mp3 + "bladeenc.mp3", 3553, 27},
        {"MPEGvideo", mp3 + "xing.mp3", 2064, 27},
        {"MPEGvideo", mp3 + "invalid-frames1.mp3", 392, 27},
        {"MPEGvideo", mp3 + "invalid-frames2.mp3", 314, 27},
        {"MPEGvideo", mp3 + "invalid-frames3.mp3", 183, 27},
        {"Sequencer", kCorpus + "/midi/jazz-soft-test-midi-files/midi/test-c-major-scale.mid", 4000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case opens and closes under the same alias, so one slot is reused throughout.
        ASSERT_EQ(engine->open(c.type, c.path, kAlias), 0u);
        EXPECT_NEAR(length(), c.lengthMs, c.toleranceMs);
        EXPECT_EQ(send("close " + kAlias), 0u);
    }
}

// Position follows the frames pulled, pause holds it, a seek moves it, and the end leaves the
// device stopped at its end.
TEST_F(MediaEngineTest, TransportFollowsTheOutputClock)
{
    ASSERT_EQ(engine->open("waveaudio", writeSine("two-seconds.wav", kRate, 2.0), kAlias), 0u);
    EXPECT_EQ(ask("status " + kAlias + " length"), "2000");
    EXPECT_EQ(mode(), "stopped");
    EXPECT_EQ(position(), 0);

    // Frames pulled while stopped do not advance the position.
    pullMs(100); // a stopped device does not move
    EXPECT_EQ(position(), 0);
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    EXPECT_EQ(mode(), "playing");
    pullMs(300);
    EXPECT_EQ(position(), 300);

    ASSERT_EQ(send("pause " + kAlias), 0u);
    EXPECT_EQ(mode(), "paused");
    pullMs(500);
    EXPECT_EQ(position(), 300);
    ASSERT_EQ(send("resume " + kAlias), 0u);
    pullMs(200);
    // 300 ms before the pause plus 200 ms after the resume gives 500 ms. The 500 ms pulled while
    // paused count for nothing.
    EXPECT_EQ(position(), 500);

    ASSERT_EQ(send("play " + kAlias + " from 1500"), 0u);
    // A play from a position moves it at once, before any frame is pulled.
    EXPECT_EQ(position(), 1500);
    pullMs(100);
    EXPECT_EQ(position(), 1600);

    // 1600 ms plus 1000 ms passes the 2000 ms end. The device stops there, and the position is
    // held at the length, not 2600.
    pullMs(1000); // runs off the end
    EXPECT_EQ(mode(), "stopped");
    EXPECT_EQ(position(), 2000);

    ASSERT_EQ(send("stop " + kAlias), 0u);
    // A seek while stopped moves the position but does not start playback.
    ASSERT_EQ(send("seek " + kAlias + " to start"), 0u);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(mode(), "stopped");
}

TEST_F(MediaEngineTest, PlayFromPastTheEndStopsAtTheEnd)
{
    ASSERT_EQ(engine->open("waveaudio", writeSine("two-seconds.wav", kRate, 2.0), kAlias), 0u);
    ASSERT_EQ(send("play " + kAlias + " from 90000"), 0u);
    // A start past the end is held to the length at once.
    EXPECT_EQ(position(), 2000);
    const auto out = pullMs(50);
    EXPECT_EQ(mode(), "stopped");
    EXPECT_EQ(position(), 2000);
    // No sample is rendered once play starts at the end.
    EXPECT_EQ(rms(out), 0.0);
}

// Harmless transport commands: nothing moves and nothing fails.
TEST_F(MediaEngineTest, PauseWhenStoppedAndResumeWhenPlayingChangeNothing)
{
    ASSERT_EQ(engine->open("waveaudio", writeSine("two-seconds.wav", kRate, 2.0), kAlias), 0u);
    EXPECT_EQ(send("pause " + kAlias), 0u);
    EXPECT_EQ(mode(), "stopped");
    EXPECT_EQ(send("resume " + kAlias), 0u);
    EXPECT_EQ(mode(), "stopped");
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    // A resume while already playing neither restarts nor moves the position: 100 ms pulled gives
    // exactly 100.
    EXPECT_EQ(send("resume " + kAlias), 0u);
    EXPECT_EQ(mode(), "playing");
    pullMs(100);
    EXPECT_EQ(position(), 100);
}

TEST_F(MediaEngineTest, VolumeScalesEachChannel)
{
    ASSERT_EQ(engine->open("waveaudio", writeSine("two-seconds.wav", kRate, 2.0), kAlias), 0u);
    // Every capture sets both channels, then replays from 500 ms, so all captures cover the same
    // 500–700 ms span and can be compared sample by sample.
    auto render = [&](int left, int right) {
        EXPECT_EQ(send("setaudio " + kAlias + " left volume to " + std::to_string(left)), 0u);
        EXPECT_EQ(send("setaudio " + kAlias + " right volume to " + std::to_string(right)), 0u);
        EXPECT_EQ(send("play " + kAlias + " from 500"), 0u);
        return pullMs(200);
    };
    const auto full = render(1000, 1000);
    // A sine of amplitude A has a mean square of A²/2. Averaged over the two channels: (0.125 +
    // 0.03125) / 2 ≈ 0.078, whose root is about 0.28.
    EXPECT_NEAR(rms(full), std::sqrt((0.25 + 0.0625) / 4), 0.01); // sines of 0.5 and 0.25
    const auto half = render(500, 500);
    const auto silent = render(0, 0);
    const auto leftOnly = render(1000, 0);
    ASSERT_EQ(full.size(), half.size());
    for (size_t i = 0; i < full.size(); ++i) {
        // Volume 500 halves each sample exactly, within float precision. Volume 0 gives true
        // zeros.
        ASSERT_FLOAT_EQ(half[i], full[i] * 0.5f) << i;
        ASSERT_EQ(silent[i], 0.0f) << i;
        // Even indices are the left channel, so with left at full volume they match the full
        // capture, and the odd (right) ones are zero.
        ASSERT_FLOAT_EQ(leftOnly[i], i % 2 == 0 ? full[i] : 0.0f) << i;
    }
}

// A 22.05 kHz file played at 44.1 kHz: the same sine at the same pitch, and the clock still in ms.
TEST_F(MediaEngineTest, OtherRatesAreResampledCleanly)
{
    ASSERT_EQ(engine->open("waveaudio", writeSine("low-rate.wav", 22050, 1.0, 441.0), kAlias), 0u);
    // The length stays in ms whatever the file's rate: 22050 frames at 22050 Hz is 1000 ms.
    EXPECT_EQ(length(), 1000);
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    const auto out = pullMs(500);
    EXPECT_EQ(position(), 500);
    double worst = 0;
    for (size_t i = 0; i < out.size() / 2; ++i) {
        // The ideal is evaluated at the output rate, starting at phase zero because play starts at
        // 0. Only the left channel (out[2 * i]) is compared.
        const double ideal = 0.5 * std::sin(2 * std::numbers::pi * 441.0 * static_cast<double>(i) / kRate);
        worst = std::max(worst, std::abs(out[2 * i] - ideal));
    }
    EXPECT_LT(worst, 0.01); // linear interpolation of a 441 Hz sine sampled 50 times a period
}

TEST_F(MediaEngineTest, MonoFilesPlayOnBothChannels)
{
    PIANO_NEED_CORPUS();
    ASSERT_EQ(engine->open("waveaudio", kCorpus + "/wav/taglib-tests-data/infloop.wav", kAlias), 0u);
    ASSERT_EQ(send("play " + kAlias + " from 200"), 0u);
    const auto out = pullMs(300);
    // Non-silence is checked first, so two silent channels cannot pass the equality loop.
    ASSERT_GT(rms(out), 0.0);
    for (size_t i = 0; i < out.size(); i += 2)
        ASSERT_EQ(out[i], out[i + 1]);
}

TEST_F(MediaEngineTest, Mp3PlaysAndSeeks)
{
    PIANO_NEED_CORPUS();
    ASSERT_EQ(engine->open("MPEGvideo", kCorpus + "/mp3/taglib-tests-data/bladeenc.mp3", kAlias), 0u);
    ASSERT_EQ(send("play " + kAlias + " from 1000"), 0u);
    const auto out = pullMs(500);
    EXPECT_GT(rms(out), 0.001);
    // A start at 1000 ms plus 500 ms pulled gives 1500 ms, so the mp3 seek lands where asked.
    EXPECT_EQ(position(), 1500);
}

TEST_F(MediaEngineTest, FileDeletedWhilePlayingPlaysOn)
{
    const std::string path = writeSine("deleted.wav", kRate, 1.0);
    ASSERT_EQ(engine->open("waveaudio", path, kAlias), 0u);
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    pullMs(100);
    // Removed after 100 ms. The 2000 ms pulled next is more than the 900 ms left, so playback must
    // run on to the end.
    std::filesystem::remove(path);
    const auto out = pullMs(2000);
    EXPECT_GT(rms(out), 0.0);
    EXPECT_EQ(mode(), "stopped");
    // The device reaches its full 1000 ms length and stops despite the removal.
    EXPECT_EQ(position(), 1000);
}

// An output that stops calling back (a sound server gone) leaves the commands waiting; more of them
// than the ring holds, and devices closed and opened again meanwhile, are neither lost nor refused.
TEST_F(MediaEngineTest, CommandsForAStalledOutputAreNotLost)
{
    const std::string wav = writeSine("two-seconds.wav", kRate, 2.0);
    // "other" is opened first and never played. It must stay at 0 through everything below.
    ASSERT_EQ(engine->open("waveaudio", wav, "other"), 0u);
    // 40 open/close cycles with no frames pulled at all.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(engine->open("waveaudio", wav, kAlias), 0u) << i;
        ASSERT_EQ(send("close " + kAlias), 0u);
    }
    ASSERT_EQ(engine->open("waveaudio", wav, kAlias), 0u);
    // 900 commands with no frames pulled. i % 1001 keeps the volume within 0–1000.
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(send("setaudio " + kAlias + " volume to " + std::to_string(i % 1001)), 0u);
        ASSERT_EQ(send("play " + kAlias + " from " + std::to_string(i)), 0u);
        ASSERT_EQ(send("pause " + kAlias), 0u);
    }
    EXPECT_EQ(mode(), "paused");
    // The last play starts at 299, and its pause holds the device there.
    EXPECT_EQ(position(), 299);
    ASSERT_EQ(send("resume " + kAlias), 0u);
    EXPECT_EQ(mode(), "playing");
    pullMs(100);
    // After the resume, 299 + 100 ms pulled gives 399.
    EXPECT_EQ(position(), 399);
    EXPECT_EQ(position("other"), 0);
}

// Damaged files from other suites: each either fails to open or plays, seeks past its end and
// closes; none crashes or hangs.
TEST_F(MediaEngineTest, DamagedCorpusFilesNeverCrash)
{
    PIANO_NEED_CORPUS();
    struct Folder {
        const char* type;
        std::string path;
    };
    const Folder folders[] = {
        {"MPEGvideo", kCorpus + "/mp3/taglib-tests-data"},
        {"waveaudio", kCorpus + "/wav/taglib-tests-data"},
        {"Sequencer", kCorpus + "/midi/jazz-soft-test-midi-files/midi"},
        {"Sequencer", kCorpus + "/midi/jazz-soft-test-midi-files/midi2"},
        {"MPEGvideo", kCorpus + "/midi/jazz-soft-test-midi-files/midi"},
    };
    int opened = 0;
    for (const Folder& f : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(f.path)) {
            SCOPED_TRACE(entry.path().string());
            // Files that fail to open are skipped. Only those that open must play, seek and close
            // properly.
            if (engine->open(f.type, entry.path().string(), kAlias) != 0)
                continue;
            ++opened;
            EXPECT_EQ(send("play " + kAlias + " from 0"), 0u);
            // Four blocks, about 46 ms of playback.
            pull(kBuffer * 4);
            // Far past any file here, so the position is held at each file's length.
            EXPECT_EQ(send("play " + kAlias + " from 100000000"), 0u);
            pull(kBuffer);
            EXPECT_EQ(mode(), "stopped");
            EXPECT_EQ(position(), length());
            EXPECT_EQ(send("close " + kAlias), 0u);
        }
    }
    // Over 80 files must open across the folders, so an opener that refused everything would not
    // pass.
    EXPECT_GT(opened, 80);
}

// Without an audio device the engine keeps time itself: commands work and report sane values.
TEST(MediaEngineNoOutputTest, CommandsWorkAgainstItsOwnClock)
{
    // Built with no output. The engine's own clock advances positions in real time.
    auto engine = media::createMediaEngine(nullptr);
    ASSERT_EQ(engine->open("waveaudio", writeSine("two-seconds.wav", kRate, 2.0), kAlias), 0u);
    std::string reply;
    EXPECT_EQ(engine->sendString("status " + kAlias + " length", reply), 0u);
    EXPECT_EQ(reply, "2000");
    EXPECT_EQ(engine->sendString("play " + kAlias + " from 1000", reply), 0u);
    EXPECT_EQ(engine->sendString("status " + kAlias + " position", reply), 0u);
    // Real time passes between commands, so only a range is checked: no earlier than the start, no
    // later than the 2000 ms length.
    EXPECT_GE(std::stoll(reply), 1000);
    EXPECT_LE(std::stoll(reply), 2000);
    EXPECT_EQ(engine->sendString("close " + kAlias, reply), 0u);
}

// The engine's own clock thread renders while this thread drives both device kinds as hard as it
// can: the handover between the threads must keep every answer sane (and is what the sanitizer
// builds check for races and freed memory).
TEST(MediaEngineNoOutputTest, CommandsRaceTheClockThreadSafely)
{
    PIANO_NEED_CORPUS();
    auto engine = media::createMediaEngine(nullptr);
    const std::string wav = writeSine("two-seconds.wav", kRate, 2.0);
    const std::string mid = kCorpus + "/midi/jazz-soft-test-midi-files/midi/test-c-major-scale.mid";
    const std::string aliases[] = {"wave", "midi"};
    auto openBoth = [&] {
        EXPECT_EQ(engine->open("waveaudio", wav, aliases[0]), 0u);
        EXPECT_EQ(engine->open("Sequencer", mid, aliases[1]), 0u);
    };
    openBoth();
    std::string reply;
    for (int i = 0; i < 3000; ++i) {
        const std::string& a = aliases[i % 2];
        // Each alias gets only three of the six commands, since i % 2 and i % 6 share the factor
        // two. "wave" (even i) gets play from, resume and seek. "midi" (odd i) gets pause,
        // setaudio and play.
        const std::string commands[] = {
            "play " + a + " from " + std::to_string(i % 2500),
            "pause " + a,
            "resume " + a,
            "setaudio " + a + " left volume to " + std::to_string(i % 1001),
            "seek " + a + " to start",
            "play " + a,
        };
        ASSERT_EQ(engine->sendString(commands[i % 6], reply), 0u) << commands[i % 6];
        ASSERT_EQ(engine->sendString("status " + a + " position", reply), 0u);
        const long long pos = std::stoll(reply);
        ASSERT_GE(pos, 0);
        // Upper bounds are the two files' lengths: 2000 ms for the sine and 4000 ms for the scale.
        // Starts up to 2499 go past the wav's end and must be held there.
        ASSERT_LE(pos, a == "wave" ? 2000 : 4000);
        // Every 500 iterations, both devices are closed and reopened while the clock thread keeps
        // rendering.
        if (i % 500 == 499) {
            ASSERT_EQ(engine->sendString("close wave", reply), 0u);
            ASSERT_EQ(engine->sendString("close midi", reply), 0u);
            openBoth();
        }
    }
}

} // namespace
