#include "engine/synth/PresetFonts.h"
#include "engine/synth/SoundFontIndex.h"
#include "engine/synth/SoundFontLibrary.h"
#include "tests/engine/synth/KeyboardSynth.h"
#include "tests/support/Skip.h"
#include "tests/support/SoundAnalysis.h"
#include "tests/support/TempFolder.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRate = 44100;

struct Synth {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;

    Synth()
    {
        fluid_settings_setnum(settings, "synth.sample-rate", kRate);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        synth = new_fluid_synth(settings);
    }
    ~Synth()
    {
        synth::SoundFontLibrary::deleteSynth(synth);
        delete_fluid_settings(settings);
    }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;
};

double keyHertz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// Strikes `key` on the piano and returns the left channel from 0.1 s to 0.6 s after it.
std::vector<float> playKey(fluid_synth_t* synth, int key)
{
    const int frames = kRate * 6 / 10;
    std::vector<float> left(frames), right(frames);
    fluid_synth_noteon(synth, 0, key, 100);
    fluid_synth_write_float(synth, frames, left.data(), 0, 1, right.data(), 0, 1);
    fluid_synth_all_sounds_off(synth, -1);
    return {left.begin() + kRate / 10, left.end()};
}

void expectPitch(fluid_synth_t* synth, int key)
{
    const std::vector<float> sound = playKey(synth, key);
    EXPECT_GT(sound::rms(sound), 0.005) << key;
    const double f0 = sound::fundamental(sound, kRate, 60, 1200);
    EXPECT_NEAR(sound::cents(f0, keyHertz(key)), 0.0, 5.0) << key << ": " << f0 << " Hz";
}

std::filesystem::path tempPath(const std::string& name)
{
    return testsupport::processTempFolder() / name;
}

// Two synths loading the General MIDI SoundFont at the same moment, as the keyboard's and the
// sequencer's do at start-up, read its samples once between them; both play from that one copy, and
// it stays whichever of them goes first.
TEST(SoundFontSynths, TwoLoadsAtOnceReadTheSamplesOnceAndEitherMayGoFirst)
{
    const std::string font = synth::SoundFontLibrary::find();
    if (font.empty())
        PIANO_SKIP_WITHOUT("a General MIDI SoundFont");
    const double fileBytes = static_cast<double>(std::filesystem::file_size(font));

    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first loaded goes first" : "second loaded goes first");
        auto first = std::make_unique<Synth>();
        auto second = std::make_unique<Synth>();
        const std::uint64_t before = synth::SoundFontLibrary::bytesRead();
        int firstId = -1, secondId = -1;
        std::thread a([&] { firstId = synth::SoundFontLibrary::load(first->synth, font); });
        std::thread b([&] { secondId = synth::SoundFontLibrary::load(second->synth, font); });
        a.join();
        b.join();
        ASSERT_GE(firstId, 0);
        ASSERT_GE(secondId, 0);
        const double read = static_cast<double>(synth::SoundFontLibrary::bytesRead() - before);
        EXPECT_GT(read, 0.9 * fileBytes);
        EXPECT_LT(read, 1.5 * fileBytes);

        expectPitch(first->synth, 60);
        expectPitch(second->synth, 69);
        (firstGoesFirst ? first : second).reset();
        expectPitch((firstGoesFirst ? second : first)->synth, 72);
    }
}

// The Debian names are links to one file; a load by a link's name finds the samples loaded by the
// file's own name.
TEST(SoundFontSynths, ALinkSharesTheSamplesOfTheFileItNames)
{
    const std::string font = synth::SoundFontLibrary::find();
    if (font.empty())
        PIANO_SKIP_WITHOUT("a General MIDI SoundFont");
    const std::filesystem::path link = tempPath("link.sf2");
    std::filesystem::remove(link);
    std::filesystem::create_symlink(std::filesystem::canonical(font), link);

    Synth holder;
    ASSERT_GE(synth::SoundFontLibrary::load(holder.synth, font), 0);
    const std::uint64_t before = synth::SoundFontLibrary::bytesRead();
    Synth viaLink;
    ASSERT_GE(synth::SoundFontLibrary::load(viaLink.synth, link.string()), 0);
    EXPECT_LT(static_cast<double>(synth::SoundFontLibrary::bytesRead() - before),
        0.5 * static_cast<double>(std::filesystem::file_size(font)));
    expectPitch(viaLink.synth, 64);
    std::filesystem::remove(link);
}

TEST(SoundFontSynths, MissingOrDamagedFilesFailAndLeaveTheSynthUsable)
{
    const std::filesystem::path garbage = tempPath("garbage.sf2");
    std::ofstream(garbage) << "RIFF this is not a SoundFont";
    const std::filesystem::path truncated = tempPath("truncated.sf2");
    const std::string font = synth::SoundFontLibrary::find();
    if (!font.empty()) {
        // The headers promise a sample chunk that the file then lacks.
        std::vector<char> head(64 * 1024);
        std::ifstream(font, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(truncated, std::ios::binary).write(head.data(), static_cast<std::streamsize>(head.size()));
    }

    for (const std::string& path : {std::string("/nonexistent/none.sf2"), std::string(), garbage.string(),
             truncated.string(), std::filesystem::temp_directory_path().string()}) {
        Synth synth;
        EXPECT_EQ(synth::SoundFontLibrary::load(synth.synth, path), FLUID_FAILED) << path;
        EXPECT_EQ(fluid_synth_sfcount(synth.synth), 0) << path;
        if (!font.empty() && path == garbage.string()) {
            // A failed load leaves the synth free to load a good file afterwards.
            EXPECT_GE(synth::SoundFontLibrary::load(synth.synth, font), 0);
            expectPitch(synth.synth, 62);
        }
    }
    EXPECT_EQ(synth::SoundFontLibrary::load(nullptr, font), FLUID_FAILED);
    std::filesystem::remove(garbage);
    std::filesystem::remove(truncated);
}

// A preset loaded on its own in a second synth, on another thread, finds the first one's samples: only
// the file's headers are read again; so does a synth that loaded the whole file and selects it. Let go
// by one synth, the samples stay for as long as another holds them.
TEST(SoundFontSynths, APresetLoadedInThreeSynthsIsReadOnce)
{
    const std::string font = synth::SoundFontLibrary::find();
    if (font.empty())
        PIANO_SKIP_WITHOUT("a General MIDI SoundFont");
    const auto index = synth::SoundFontIndex::load(font);
    ASSERT_TRUE(index);
    KeyboardSynth first(kRate), second(kRate), whole(kRate);
    synth::PresetFonts firstPresets(font, index), secondPresets(font, index);
    const synth::Preset piano{0, 0}; // the piano, which the tests above do not read this way

    std::uint64_t before = synth::SoundFontLibrary::bytesRead();
    ASSERT_TRUE(firstPresets.pin(first.synth, piano));
    const std::uint64_t once = synth::SoundFontLibrary::bytesRead() - before;
    EXPECT_GT(once, 1'000'000u);
    before = synth::SoundFontLibrary::bytesRead();
    std::thread other([&] { EXPECT_TRUE(secondPresets.pin(second.synth, piano)); });
    other.join();
    EXPECT_LT((synth::SoundFontLibrary::bytesRead() - before) * 2, once) << "the second synth read the samples again";
    before = synth::SoundFontLibrary::bytesRead();
    ASSERT_GE(synth::SoundFontLibrary::load(whole.synth, font, synth::SoundFontLibrary::Presets::Leave), 0);
    {
        auto library = synth::SoundFontLibrary::lock();
        fluid_synth_program_change(whole.synth, 0, piano.program);
    }
    EXPECT_LT((synth::SoundFontLibrary::bytesRead() - before) * 2, once) << "the whole file's synth read the samples again";

    fluid_synth_program_change(second.synth, 0, piano.program);
    firstPresets.unpin(first.synth, piano);
    EXPECT_EQ(fluid_synth_sfcount(first.synth), 0);
    EXPECT_FALSE(firstPresets.contains(piano));
    expectPitch(second.synth, 67);
    expectPitch(whole.synth, 65);
}

TEST(SoundFontSynths, FindsTheFirstCandidateThatIsAFile)
{
    const std::filesystem::path file = tempPath("present.sf2");
    std::ofstream(file) << "x";
    EXPECT_EQ(synth::SoundFontLibrary::find({"/nonexistent/a.sf2", std::filesystem::temp_directory_path().string(),
                  file.string(), "/nonexistent/b.sf2"}),
        file.string());
    EXPECT_EQ(synth::SoundFontLibrary::find({"/nonexistent/a.sf2"}), "");
    std::filesystem::remove(file);
}

} // namespace
