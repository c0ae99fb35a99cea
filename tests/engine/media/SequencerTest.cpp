#include "engine/media/ChaseState.h"
#include "engine/media/MediaEngine.h"
#include "engine/media/MidiSong.h"
#include "engine/media/SynthPool.h"
#include "engine/synth/SoundFontLibrary.h"
#include "platform/audio/OfflineOutput.h"
#include "tests/engine/media/Signal.h"
#include "tests/engine/media/SmfBuilder.h"
#include "tests/engine/synth/TinySoundFont.h"
#include "tests/support/Skip.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace media::testing;

namespace {

constexpr int kRate = 44100;
const std::string kAlias = "fedcba9876543210fedcba9876543210";

std::string writeFile(const std::string& name, const Bytes& bytes)
{
    const std::string path = (testsupport::processTempFolder() / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// One engine for the whole suite: the first sequencer open loads the SoundFont.
class SequencerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_output = new audio::OfflineOutput(kRate, 512);
        s_engine = media::createMediaEngine(s_output).release();
    }
    static void TearDownTestSuite()
    {
        delete s_engine;
        delete s_output;
    }
    void TearDown() override { (void)send("close " + kAlias); }

    static uint32_t send(const std::string& command)
    {
        std::string reply;
        return s_engine->sendString(command, reply);
    }
    static long long status(const std::string& what)
    {
        std::string reply;
        EXPECT_EQ(s_engine->sendString("status " + kAlias + " " + what, reply), 0u);
        return std::stoll(reply);
    }
    static std::string mode()
    {
        std::string reply;
        EXPECT_EQ(s_engine->sendString("status " + kAlias + " mode", reply), 0u);
        return reply;
    }
    static std::vector<float> pullMs(int ms)
    {
        std::vector<float> out(static_cast<size_t>(ms) * kRate / 1000 * 2);
        s_output->pull(out.data(), static_cast<int>(out.size() / 2));
        return out;
    }
    static uint32_t open(const std::string& path) { return s_engine->open("Sequencer", path, kAlias); }

    static inline audio::OfflineOutput* s_output = nullptr;
    static inline media::MediaService* s_engine = nullptr;
};

TEST_F(SequencerTest, PlaysTheScaleAndKeepsTime)
{
    PIANO_NEED_CORPUS();
    ASSERT_EQ(open(PIANO_CORPUS_DIR "/midi/jazz-soft-test-midi-files/midi/test-c-major-scale.mid"), 0u);
    EXPECT_EQ(status("length"), 4000);
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    EXPECT_GT(rms(pullMs(1000)), 0.005);
    EXPECT_EQ(status("position"), 1000);

    ASSERT_EQ(send("pause " + kAlias), 0u);
    pullMs(300);
    EXPECT_EQ(status("position"), 1000);
    ASSERT_EQ(send("resume " + kAlias), 0u);
    pullMs(2500);
    EXPECT_EQ(status("position"), 3500);
    pullMs(1000);
    EXPECT_EQ(mode(), "stopped");
    EXPECT_EQ(status("position"), 4000);
}

// Channel volume 20 set at the start must still hold after a seek past it or a pause: the note after
// sounds as quiet as when the song is played through, and far quieter than at full volume. Whatever
// system-exclusive messages come between, as long as they reset nothing on the note's channel: a GS
// rhythm part of another channel, a GM system off, a tuning.
TEST_F(SequencerTest, SeekAndResumeRestoreControllers)
{
    const Bytes gsRhythmPart2 = {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x01, 0x18, 0xF7};
    const Bytes gmOff = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x02, 0xF7};
    const Bytes tuning = {0x00, 0xF0, 0x0B, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 0x45, 0x45, 0x00, 0x00, 0xF7};
    const Bytes note = concat({vlq(2000), {0x90, 0x3C, 0x64}, vlq(500), {0x80, 0x3C, 0x40}, kEndOfTrack});
    const auto song = [&](const std::string& name, uint8_t volume, const Bytes& between) {
        return writeFile(name, smf(0, kMillisecondTicks, {concat({{0x00, 0xB0, 0x07, volume}, between, note})}));
    };
    enum class Way { PlayedThrough, Seek, Resume };
    const auto level = [&](const std::string& path, Way way) {
        EXPECT_EQ(open(path), 0u);
        if (way == Way::Seek) {
            EXPECT_EQ(send("play " + kAlias + " from 1900"), 0u);
        } else {
            EXPECT_EQ(send("play " + kAlias + " from 0"), 0u);
            pullMs(1900);
            if (way == Way::Resume) {
                EXPECT_EQ(send("pause " + kAlias), 0u);
                pullMs(100);
                EXPECT_EQ(send("resume " + kAlias), 0u);
            }
        }
        const double rmsLevel = rms(pullMs(600));
        EXPECT_EQ(send("close " + kAlias), 0u);
        return rmsLevel;
    };
    const double loud = level(song("loud.mid", 127, {}), Way::Seek);
    for (const auto& [what, between] : {std::pair{"nothing", Bytes{}}, std::pair{"a GS rhythm part", gsRhythmPart2},
                                        std::pair{"GM off", gmOff}, std::pair{"a tuning", tuning}}) {
        SCOPED_TRACE(what);
        const std::string quiet = song("quiet.mid", 20, between);
        const double playedThrough = level(quiet, Way::PlayedThrough);
        EXPECT_GT(playedThrough, 0.0);
        EXPECT_LT(playedThrough, loud * 0.3);
        for (const Way way : {Way::Seek, Way::Resume}) {
            SCOPED_TRACE(way == Way::Seek ? "seek" : "resume");
            EXPECT_NEAR(level(quiet, way), playedThrough, playedThrough * 0.25);
        }
    }
}

// The state before any event, taken from the nearest checkpoint, is the state a scan from the start
// reaches: across checkpoints, resets, rhythm parts, controller resets and long parameter runs.
TEST(ChaseIndex, AnyPlaceIsTheStateAScanFromTheStartReaches)
{
    const Bytes gsRhythmPart2 = {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x01, 0x18, 0xF7};
    const Bytes xgOn = {0xF0, 0x08, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    Bytes track;
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 3 * static_cast<int>(media::ChaseIndex::kInterval) + 100; ++i) {
        const uint32_t r = next();
        const auto channel = static_cast<uint8_t>(r % 16);
        const auto value = static_cast<uint8_t>((r >> 8) % 128);
        track.push_back(0x00);
        switch ((r >> 16) % 10) {
        case 0: track.insert(track.end(), {static_cast<uint8_t>(0xC0 | channel), value}); break;
        case 1: track.insert(track.end(), {static_cast<uint8_t>(0xE0 | channel), value, value}); break;
        case 2: track.insert(track.end(), {static_cast<uint8_t>(0xD0 | channel), value}); break;
        case 3: track.insert(track.end(), {static_cast<uint8_t>(0xB0 | channel), 101, 0, 0x00, static_cast<uint8_t>(0xB0 | channel), 6, value}); break;
        case 4: track.insert(track.end(), {static_cast<uint8_t>(0xB0 | channel), 121, 0}); break;
        case 5: track.insert(track.end(), gsRhythmPart2.begin(), gsRhythmPart2.end()); break;
        case 6:
            if (r % 97 == 0) {
                track.insert(track.end(), xgOn.begin(), xgOn.end());
                break;
            }
            [[fallthrough]];
        default: track.insert(track.end(), {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(r % 96), value}); break;
        }
    }
    track.insert(track.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    const auto song = media::MidiSong::parse(smf(0, kMillisecondTicks, {track}));
    ASSERT_TRUE(song);
    ASSERT_GT(song->events().size(), 3 * media::ChaseIndex::kInterval);
    const media::ChaseIndex index(*song);
    media::ChaseState scanned;
    media::ChaseState indexed;
    for (size_t n = 0; n <= song->events().size(); ++n) {
        if (n % 997 == 0 || n % media::ChaseIndex::kInterval <= 1 || n == song->events().size()) {
            index.stateBefore(n, indexed);
            ASSERT_TRUE(indexed == scanned) << "before event " << n;
        }
        if (n < song->events().size())
            scanned.add(*song, n);
    }
}

// A synthesizer cannot go back: stepped back over what it played, the song plays those frames again, the
// same to the sample, then goes on; its position says what was heard.
TEST_F(SequencerTest, ARewindPlaysAgainWhatWasNotHeard)
{
    PIANO_NEED_CORPUS();
    ASSERT_EQ(open(PIANO_CORPUS_DIR "/midi/jazz-soft-test-midi-files/midi/test-c-major-scale.mid"), 0u);
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    const std::vector<float> first = pullMs(1000);
    ASSERT_GT(rms(first), 0.005);
    constexpr int kBack = kRate / 10;
    s_output->dropQueued(kBack);
    EXPECT_EQ(status("position"), 900);
    const std::vector<float> again = pullMs(100);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), first.end() - 2 * kBack));
    pullMs(100);
    EXPECT_EQ(status("position"), 1100);
}

// An organ note held for ten seconds: after a seek into the middle of it, the old note is silenced
// and, since it began before the new position, not struck again.
TEST_F(SequencerTest, SeekSilencesOldNotes)
{
    const std::string organ = writeFile(
        "organ.mid", smf(0, kMillisecondTicks,
                         {concat({{0x00, 0xC0, 19, 0x00, 0x90, 0x3C, 0x64}, vlq(10000), {0x80, 0x3C, 0x40}, kEndOfTrack})}));
    ASSERT_EQ(open(organ), 0u);
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    const double sounding = rms(pullMs(500));
    ASSERT_GT(sounding, 0.005);
    ASSERT_EQ(send("play " + kAlias + " from 5000"), 0u);
    const auto after = pullMs(3000);
    EXPECT_LT(rms(after, after.size() * 9 / 10), sounding * 0.01);
    EXPECT_EQ(status("position"), 8000);
}

// A song that has ended and rung out gives its synth back, samples and all, and sounds exactly the same
// when played again; a paused song, and one stopped while it still rings, keep theirs.
TEST_F(SequencerTest, GivesItsSynthBackOnceRungOutAndPlaysAlikeAgain)
{
    const std::string path = writeFile("violin.mid", smf(0, kMillisecondTicks,
        {concat({{0x00, 0xB0, 0x5B, 127, 0x00, 0xC0, 40, 0x00, 0x90, 67, 100}, vlq(500), {0x80, 67, 0}, kEndOfTrack})}));
    ASSERT_EQ(open(path), 0u);
    const auto playToEnd = [] {
        EXPECT_EQ(send("play " + kAlias + " from 0"), 0u);
        std::vector<float> sound = pullMs(2000);
        EXPECT_EQ(mode(), "stopped");
        const std::vector<float> tail = pullMs(8000);
        sound.insert(sound.end(), tail.begin(), tail.end());
        EXPECT_EQ(mode(), "stopped"); // rung out: the synth is on its way back
        pullMs(10);
        EXPECT_EQ(status("position"), 500); // taken back
        return sound;
    };
    const std::vector<float> first = playToEnd();
    ASSERT_GT(rms(first), 1e-3);

    const std::uint64_t beforeSecond = synth::SoundFontLibrary::bytesRead();
    const std::vector<float> second = playToEnd();
    EXPECT_GT(synth::SoundFontLibrary::bytesRead(), beforeSecond) << "the violin's samples were kept";
    EXPECT_EQ(first, second);

    // Paused long enough to ring out, or stopped and played again at once: nothing is read again.
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    pullMs(200);
    const std::uint64_t playing = synth::SoundFontLibrary::bytesRead();
    ASSERT_EQ(send("pause " + kAlias), 0u);
    pullMs(8000);
    EXPECT_EQ(mode(), "paused");
    pullMs(10);
    ASSERT_EQ(send("resume " + kAlias), 0u);
    pullMs(100);
    ASSERT_EQ(send("stop " + kAlias), 0u);
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    EXPECT_GT(rms(pullMs(300)), 1e-3);
    EXPECT_EQ(synth::SoundFontLibrary::bytesRead(), playing);
}

// An offline output that counts the wake-ups a posted command sends it, from any thread.
class WakeCountingOutput final : public audio::AudioOutput {
public:
    int sampleRate() const override { return m_output.sampleRate(); }
    int bufferFrames() const override { return m_output.bufferFrames(); }
    bool addSource(audio::AudioSource* source) override { return m_output.addSource(source); }
    void removeSource(audio::AudioSource* source) override { m_output.removeSource(source); }
    void wake() noexcept override { m_wakes.fetch_add(1); }
    [[nodiscard]] int wakes() const { return m_wakes.load(); }
    void pull(int ms)
    {
        std::vector<float> out(static_cast<size_t>(ms) * kRate / 1000 * 2);
        m_output.pull(out.data(), static_cast<int>(out.size() / 2));
    }

private:
    audio::OfflineOutput m_output{kRate, 512};
    std::atomic<int> m_wakes{0};
};

// Nobody calls the engine after a song has ended (the progress display stops asking): the synth still
// goes back once the song has rung out, and the next play reads its presets again.
TEST(SequencerKeeper, TakesBackTheSynthOfAnEndedSongUnasked)
{
    const std::string path = writeFile("keeper.mid", smf(0, kMillisecondTicks,
        {concat({{0x00, 0xC0, 40, 0x00, 0x90, 67, 100}, vlq(300), {0x80, 67, 0}, kEndOfTrack})}));
    WakeCountingOutput output;
    const std::unique_ptr<media::MediaService> engine = media::createMediaEngine(&output);
    std::string reply;
    ASSERT_EQ(engine->open("Sequencer", path, kAlias), 0u);
    ASSERT_EQ(engine->sendString("play " + kAlias + " from 0", reply), 0u);
    output.pull(8000);
    const int wakes = output.wakes();
    // The keeper looks a few times a second; a generous bound keeps a stalled machine from failing this.
    for (int i = 0; i < 3000 && output.wakes() == wakes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(output.wakes(), wakes) << "the keeper posted nothing";
    output.pull(10);
    const std::uint64_t before = synth::SoundFontLibrary::bytesRead();
    ASSERT_EQ(engine->sendString("play " + kAlias + " from 0", reply), 0u);
    EXPECT_GT(synth::SoundFontLibrary::bytesRead(), before);
}

TEST_F(SequencerTest, VolumeZeroSilencesTheSynth)
{
    PIANO_NEED_CORPUS();
    ASSERT_EQ(open(PIANO_CORPUS_DIR "/midi/jazz-soft-test-midi-files/midi/test-c-major-scale.mid"), 0u);
    ASSERT_EQ(send("setaudio " + kAlias + " left volume to 0"), 0u);
    ASSERT_EQ(send("setaudio " + kAlias + " right volume to 0"), 0u);
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    EXPECT_EQ(rms(pullMs(500)), 0.0);
}

} // namespace

namespace {

// Every preset a song can select is found from its events before it plays, as FluidSynth will resolve
// it: bank select in GS mode (controller 0, ignored on the drum channel), the drum channel, GS rhythm
// parts and their implied program change, the General MIDI mode that ignores bank select; and the
// defaults a reset selects, only for channels that play on them (no drum kit for a song without drums).
TEST(SequencerPresets, ASongsPresetsAreKnownBeforeItPlays)
{
    using Request = synth::PresetTracker::Request;
    const Bytes gsRhythmPart1 = {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x01, 0x18, 0xF7};
    const Bytes gmOn = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const Bytes events = concat({{0x00, 0xC0, 40},                    // violin
        {0x00, 0xB1, 0x00, 8, 0x00, 0xC1, 4},                          // bank 8, program 4
        {0x00, 0xB9, 0x00, 8, 0x00, 0xC9, 25},                         // drums ignore the bank
        gsRhythmPart1, {0x00, 0xC1, 16},                               // channel 2 turns to drums
        gmOn, {0x00, 0xB2, 0x00, 8, 0x00, 0xC2, 5, 0x00, 0xC0, 40},    // GM ignores bank select
        kEndOfTrack});
    const auto song = media::MidiSong::parse(smf(0, kMillisecondTicks, {events}));
    ASSERT_TRUE(song);
    const std::vector<Request> expected = {{0, 40, false}, {8, 4, false}, {128, 25, true}, {128, 0, true},
        {128, 16, true}, {0, 5, false}};
    EXPECT_EQ(media::SynthPool::requests(*song), expected);

    const struct {
        Bytes events;
        std::vector<Request> expected;
    } defaults[] = {
        {{0x00, 0xC0, 40, 0x00, 0x90, 60, 100}, {{0, 40, false}}},
        {{0x00, 0xC0, 40, 0x00, 0x90, 60, 100, 0x00, 0x93, 64, 100}, {{0, 40, false}, {0, 0, false}}},
        {{0x00, 0x99, 36, 100, 0x00, 0xC0, 40}, {{128, 0, true}, {0, 40, false}}},
        {{0x00, 0xC0, 40, 0x00, 0x90, 60, 0}, {{0, 40, false}}}, // velocity 0: a note-off
        // After a reset the channel plays its default again, until it chooses anew.
        {concat({{0x00, 0xC0, 40, 0x00, 0x90, 60, 100}, gmOn, {0x00, 0x90, 62, 100}}), {{0, 40, false}, {0, 0, false}}},
        // Bank 8 chosen but no program yet: the reset's piano sounds (and bank 8's first program may
        // come later).
        {{0x00, 0xB0, 0x00, 8, 0x00, 0x90, 60, 100}, {{8, 0, false}, {0, 0, false}}},
    };
    for (const auto& d : defaults) {
        const auto played = media::MidiSong::parse(smf(0, kMillisecondTicks, {concat({d.events, kEndOfTrack})}));
        ASSERT_TRUE(played);
        EXPECT_EQ(media::SynthPool::requests(*played), d.expected) << d.expected.size();
    }
}

// A preset the song asks for that cannot be loaded (its zones point at a sample the file does not hold)
// is said on standard error, and the synth plays on without it: nothing may select it.
TEST(SequencerPresets, APresetThatCannotBeLoadedIsSaid)
{
    using tiny::range;
    tiny::Font font;
    font.samples = {{}, {}};
    font.instruments = {{{{{tiny::kKeyRange, range(0, 127)}, {tiny::kSampleModes, 1}, {tiny::kSampleId, 0}}}},
        {{{{tiny::kSampleId, 9}}}}};
    font.presets = {{0, 0, {{{{tiny::kInstrument, 0}}}}}, {0, 5, {{{{tiny::kInstrument, 1}}}}}};
    const std::vector<uint8_t> bytes = font.bytes();
    const std::string path = (testsupport::processTempFolder() / "damaged.sf2").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const auto song = media::MidiSong::parse(smf(0, kMillisecondTicks,
        {concat({{0x00, 0xC0, 5, 0x00, 0x90, 60, 100, 0x00, 0xC1, 0, 0x00, 0x91, 64, 100}, kEndOfTrack})}));
    ASSERT_TRUE(song);
    media::SynthPool pool(kRate, path);
    testing::internal::CaptureStderr();
    const std::shared_future<fluid_synth_t*> synth = pool.acquire(*song);
    ASSERT_NE(synth.get(), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot load bank 0 program 5 of the SoundFont " + path), std::string::npos) << said;
    const synth::PresetFonts* presets = pool.presets(synth.get());
    ASSERT_NE(presets, nullptr);
    EXPECT_FALSE(presets->contains({0, 5}));
    EXPECT_TRUE(presets->contains({0, 0}));
    pool.release(synth);
}

} // namespace

namespace {

// A song with bank, drum and rhythm-part changes plays without reading the SoundFont while it renders (its
// presets were read before it started), and once it and its reverb have ended nothing is rendered.
TEST_F(SequencerTest, ReadsNothingWhilePlayingAndRestsAfterwards)
{
    const Bytes gsRhythmPart1 = {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x01, 0x18, 0xF7};
    const std::string path = writeFile("presets.mid",
        smf(0, kMillisecondTicks,
            {concat({{0x00, 0xB0, 0x5B, 127, 0x00, 0xB0, 0x00, 8, 0x00, 0xC0, 4, 0x00, 0x90, 60, 100},
                {0x00, 0x99, 36, 100}, vlq(400), {0x80, 60, 0}, gsRhythmPart1, {0x00, 0x91, 38, 100},
                vlq(400), {0xC0, 40, 0x00, 0x90, 67, 100}, vlq(400), {0x80, 67, 0}, kEndOfTrack})}));
    ASSERT_EQ(open(path), 0u);
    ASSERT_EQ(send("play " + kAlias + " from 0"), 0u);
    const std::uint64_t before = synth::SoundFontLibrary::bytesRead();
    for (int i = 0; i < 12; ++i)
        EXPECT_GT(rms(pullMs(100)), 1e-4) << i * 100 << " ms";
    pullMs(100);
    EXPECT_EQ(mode(), "stopped");
    pullMs(8000);
    EXPECT_EQ(synth::SoundFontLibrary::bytesRead(), before);
    const std::vector<float> resting = pullMs(500);
    EXPECT_TRUE(std::all_of(resting.begin(), resting.end(), [](float s) { return s == 0.0f; }));
}

} // namespace
