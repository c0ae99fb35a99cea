// A SoundFont cut down to one preset sounds exactly as that preset of the whole file; damaged files are
// refused without harm.

#include "tests/engine/synth/KeyboardSynth.h"
#include "tests/engine/synth/TinySoundFont.h"

#include "engine/synth/Preset.h"
#include "engine/synth/SoundFontIndex.h"
#include "engine/synth/SoundFontLibrary.h"
#include "tests/support/Skip.h"
#include "tests/support/TempFolder.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

constexpr int kRate = 44100;

// Every synth here runs at kRate, so the whole-file and one-preset renderings have the same length
// and can be compared sample by sample.
struct Synth : KeyboardSynth {
    Synth() : KeyboardSynth(kRate) {}
};

// Selects the preset of font `id` on channel 0, plays `keys` one after another at two velocities, and
// returns the sound.
std::vector<float> play(fluid_synth_t* synth, int id, int bank, int program, const std::vector<int>& keys)
{
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; a failed select is recorded and the rendering still goes on.
    EXPECT_EQ(fluid_synth_program_select(synth, 0, id, bank, program), FLUID_OK);
    std::vector<float> sound;
    // Each note is rendered for an eighth of a second: 44100 / 8 = 5512 frames per channel.
    std::vector<float> left(kRate / 8), right(kRate / 8);
    for (const int key : keys) {
        // Every key sounds twice, softly and at full velocity, so zones and modulators that
        // respond to velocity are compared as well.
        for (const int velocity : {40, 127}) {
            fluid_synth_noteon(synth, 0, key, velocity);
            fluid_synth_write_float(synth, kRate / 8, left.data(), 0, 1, right.data(), 0, 1);
            // Cutting the channel's sounds before the next note keeps one note's tail out of the
            // next note's buffer.
            fluid_synth_all_sounds_off(synth, 0);
            // Left then right are appended for each note, so three keys give 3 × 2 × 2 × 5512 =
            // 66144 floats.
            sound.insert(sound.end(), left.begin(), left.end());
            sound.insert(sound.end(), right.begin(), right.end());
        }
    }
    fluid_synth_write_float(synth, kRate / 8, left.data(), 0, 1, right.data(), 0, 1); // let the voices go
    return sound;
}

// Differing lengths give INFINITY, so a comparison with 0.0 fails instead of reading past the
// shorter vector. Otherwise the result is the largest absolute sample difference, and 0 means
// identical output.
float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return INFINITY;
    float most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// Checked against expected output so that two silent renderings cannot pass as equal.
float peak(const std::vector<float>& sound)
{
    float most = 0;
    for (const float s : sound)
        most = std::max(most, std::abs(s));
    return most;
}

std::filesystem::path writeTemp(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const auto path = testsupport::processTempFolder() / name;
    // The ofstream is a temporary that is closed at the end of this statement, so the file is
    // complete before the path is used.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Three presets over two instruments and four samples: a stereo pair, an unused sample, a preset
// that names one instrument twice, global zones and modulators.
tiny::Font smallFont()
{
    using tiny::range;
    tiny::Font font;
    // Each sample is {cycles, link, type}. Samples 1 and 2 name each other as their link, with
    // types 4 and 2, which makes them the stereo pair. No instrument zone names sample 3.
    font.samples = {{8, 0, 1}, {12, 2, 4}, {16, 1, 2}, {5, 0, 1}};
    // Instrument 0 plays sample 0 over all keys. Instrument 1 opens with a zone that has no sample
    // id, which makes it the global zone, carrying sample modes and one modulator. It then plays
    // sample 1 below key 64 and sample 2 from key 64 on, and that last zone has two modulators.
    font.instruments = {
        {{{{tiny::kKeyRange, range(0, 127)}, {tiny::kSampleModes, 1}, {tiny::kSampleId, 0}}}},
        {{{{tiny::kSampleModes, 1}}, 1},
            {{{tiny::kKeyRange, range(0, 63)}, {tiny::kSampleId, 1}}},
            {{{tiny::kKeyRange, range(64, 127)}, {tiny::kSampleId, 2}}, 2}},
    };
    // Preset 0:5 opens with a global key range of 0–100, then names instrument 1 twice: once with
    // no range of its own, and once for keys 90–127. So key 95 sounds both zones, key 40 reaches
    // sample 1 and key 80 reaches sample 2.
    font.presets = {
        {0, 0, {{{{tiny::kInstrument, 0}}}}},
        {0, 5, {{{{tiny::kKeyRange, range(0, 100)}}, 1}, {{{tiny::kInstrument, 1}}, 1}, {{{tiny::kKeyRange, range(90, 127)}, {tiny::kInstrument, 1}}}}},
        {128, 0, {{{{tiny::kInstrument, 0}}}}},
    };
    return font;
}

TEST(SoundFontIndex, OnePresetOfASmallFontSoundsAsInTheWholeFile)
{
    const std::vector<std::uint8_t> bytes = smallFont().bytes();
    const auto index = synth::SoundFontIndex::parse(bytes);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->presetCount(), 3u);
    EXPECT_TRUE(index->contains(0, 5));
    EXPECT_TRUE(index->contains(128, 0));
    EXPECT_FALSE(index->contains(0, 6));
    // Asking for a preset the file lacks yields an empty vector, not a failure.
    EXPECT_TRUE(index->onePreset(0, 6).empty());

    // Spliced onto the file's information and samples, the preset data makes a font of that one preset.
    const std::vector<std::uint8_t> hydra = index->onePreset(0, 5);
    // Keeps everything before the preset data, that is the information and sample lists, and
    // appends the one preset's data in its place.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(index->hydraOffset()));
    cut.insert(cut.end(), hydra.begin(), hydra.end());
    // The RIFF size counts everything after the four-byte id and the size field itself, so 8 is
    // subtracted. It is then written little-endian into bytes 4–7.
    const std::uint32_t riffSize = static_cast<std::uint32_t>(cut.size() - 8);
    for (int i = 0; i < 4; ++i)
        cut[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    const auto cutIndex = synth::SoundFontIndex::parse(cut);
    ASSERT_TRUE(cutIndex);
    EXPECT_EQ(cutIndex->presetCount(), 1u);
    EXPECT_TRUE(cutIndex->contains(0, 5));

    // FluidSynth reads it into the same zones: the same sound, note for note, both samples of the pair.
    const auto path = writeTemp("small.sf2", bytes);
    Synth whole, single;
    const int wholeId = synth::SoundFontLibrary::load(whole.synth, path.string(), synth::SoundFontLibrary::Presets::Leave);
    ASSERT_GE(wholeId, 0);
    // Bank 128 is included so that a drum preset is cut out too.
    for (const auto& [bank, program] : {std::pair{0, 5}, std::pair{0, 0}, std::pair{128, 0}}) {
        SCOPED_TRACE(testing::Message() << bank << ":" << program);
        const int id = synth::SoundFontLibrary::loadPreset(single.synth, path.string(), *index, bank, program);
        ASSERT_GE(id, 0);
        const std::vector<float> expected = play(whole.synth, wholeId, bank, program, {40, 80, 95});
        // Guards against the whole file playing nothing, which would let the exact comparison pass
        // trivially.
        EXPECT_GT(peak(expected), 0.01f);
        // The match must be exact: any difference in zones, samples or modulators shows as a
        // non-zero sample.
        EXPECT_EQ(largestDifference(play(single.synth, id, bank, program, {40, 80, 95}), expected), 0.0f);
        // The channel lets go of the preset before its font is unloaded.
        fluid_synth_unset_program(single.synth, 0);
        synth::SoundFontLibrary::unloadPreset(single.synth, id, bank, program);
    }
    // Each loadPreset was paired with an unloadPreset, so no font may remain.
    EXPECT_EQ(fluid_synth_sfcount(single.synth), 0);
    std::filesystem::remove(path);
}

TEST(SoundFontIndex, DamagedFilesAreRefusedOrGiveNoPreset)
{
    const std::vector<std::uint8_t> good = smallFont().bytes();
    // Gives the offset of the first occurrence of a four-character id in the good file. For the
    // ids used here, that is the start of that chunk's id.
    const auto at = [&](const char* id) {
        return static_cast<std::size_t>(std::search(good.begin(), good.end(), id, id + 4) - good.begin());
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const Case refused[] = {
        {"the RIFF size is not the file's", [](auto& b) { b[4] += 2; }},
        {"the file is cut short", [](auto& b) { b.resize(b.size() - 10); }},
        {"not a SoundFont", [](auto& b) { b[8] = 'x'; }},
        {"no preset data", [&](auto& b) { b[at("pdta")] = 'x'; }},
        {"the lists are out of order", [&](auto& b) { std::swap_ranges(b.begin() + static_cast<long>(at("pbag")), b.begin() + static_cast<long>(at("pbag")) + 4, b.begin() + static_cast<long>(at("pmod"))); }},
        {"the preset data claims more than the file", [&](auto& b) { b[at("pdta") - 1] = 0x7F; }},
        {"a list's size is no whole number of records", [&](auto& b) { b[at("shdr") + 4] += 1; }},
        {"the information list is missing", [&](auto& b) { b[at("INFO")] = 'x'; }},
    };
    // Each case damages its own copy of the good bytes.
    for (const Case& c : refused) {
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        EXPECT_FALSE(synth::SoundFontIndex::parse(bytes)) << c.what;
    }

    // Well-formed lists whose zones point nowhere: the file is read, the preset cannot be cut out.
    struct Pointing {
        const char* what;
        std::function<void(tiny::Font&)> damage;
    };
    // The font has only two instruments and four samples, so 7 and 9 point past the end while
    // every list keeps its record sizes.
    const Pointing nowhere[] = {
        {"an instrument that does not exist", [](tiny::Font& f) { f.presets[1].zones[1].generators[0].second = 7; }},
        {"a sample that does not exist", [](tiny::Font& f) { f.instruments[1][2].generators[1].second = 9; }},
    };
    for (const Pointing& p : nowhere) {
        tiny::Font font = smallFont();
        p.damage(font);
        const std::vector<std::uint8_t> bytes = font.bytes();
        const auto index = synth::SoundFontIndex::parse(bytes);
        ASSERT_TRUE(index) << p.what;
        EXPECT_TRUE(index->onePreset(0, 5).empty()) << p.what;
        // Preset 0:0 uses instrument 0 and sample 0, which neither damage touches, so it can still
        // be cut out.
        EXPECT_FALSE(index->onePreset(0, 0).empty()) << p.what;
        const auto path = writeTemp("damaged.sf2", bytes);
        Synth synth;
        EXPECT_EQ(synth::SoundFontLibrary::loadPreset(synth.synth, path.string(), *index, 0, 5), FLUID_FAILED) << p.what;
        // A failed preset load must leave no font behind in the synth.
        EXPECT_EQ(fluid_synth_sfcount(synth.synth), 0) << p.what;
        std::filesystem::remove(path);
    }
    EXPECT_FALSE(synth::SoundFontIndex::read("/nonexistent/none.sf2"));
}

// Every preset of the General MIDI font, cut out on its own, against the whole file: the same sound.
TEST(SoundFontIndex, EveryGeneralMidiPresetSoundsAsInTheWholeFile)
{
    const std::string path = synth::SoundFontLibrary::find();
    if (path.empty())
        PIANO_SKIP_WITHOUT("a General MIDI SoundFont");
    const auto index = synth::SoundFontIndex::read(path);
    ASSERT_TRUE(index);
    Synth whole, single;
    const int wholeId = synth::SoundFontLibrary::load(whole.synth, path, synth::SoundFontLibrary::Presets::Leave);
    ASSERT_GE(wholeId, 0);
    fluid_sfont_t* font = fluid_synth_get_sfont_by_id(whole.synth, wholeId);
    std::vector<std::pair<int, int>> presets;
    // The presets FluidSynth itself finds in the whole file are the list tested, and their count
    // must equal the index's.
    fluid_sfont_iteration_start(font);
    while (fluid_preset_t* preset = fluid_sfont_iteration_next(font))
        presets.emplace_back(fluid_preset_get_banknum(preset), fluid_preset_get_num(preset));
    EXPECT_EQ(presets.size(), index->presetCount());

    for (const auto& [bank, program] : presets) {
        SCOPED_TRACE(testing::Message() << bank << ":" << program);
        ASSERT_TRUE(index->contains(bank, program));
        const int id = synth::SoundFontLibrary::loadPreset(single.synth, path, *index, bank, program);
        ASSERT_GE(id, 0);
        // Drum presets get their own set of keys, since a drum kit's zones lie on different keys
        // from a melodic preset's.
        const std::vector<int> keys = bank == synth::kDrumBank ? std::vector<int>{36, 38, 42, 49}
                                                                      : std::vector<int>{36, 60, 84};
        const std::vector<float> expected = play(whole.synth, wholeId, bank, program, keys);
        EXPECT_EQ(largestDifference(play(single.synth, id, bank, program, keys), expected), 0.0f);
        fluid_synth_unset_program(single.synth, 0);
        synth::SoundFontLibrary::unloadPreset(single.synth, id, bank, program);
    }
    EXPECT_EQ(fluid_synth_sfcount(single.synth), 0);
}

} // namespace
