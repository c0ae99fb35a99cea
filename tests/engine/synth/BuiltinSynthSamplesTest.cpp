// The built-in synthesizer's samples: read per instrument off the audio thread, released when no longer
// needed, nothing rendered while silent, and one line of explanation when there is no SoundFont.

#include "tests/support/SoundAnalysis.h"

#include "engine/synth/Dispatch.h"
#include "engine/synth/FluidSettings.h"
#include "engine/synth/KeyboardOutputs.h"
#include "engine/synth/SoundFontLibrary.h"
#include "platform/audio/OfflineOutput.h"
#include "tests/support/Skip.h"
#include "tests/support/TempFolder.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <unistd.h>

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 256;

struct Keyboard {
    audio::OfflineOutput output{kRate, kBlock};
    std::unique_ptr<synth::KeyboardOutputs> outputs = synth::KeyboardOutputs::create(&output);
    std::unique_ptr<midi::MidiPort> port;

    bool ready()
    {
        if (!outputs->builtinSynth() || outputs->builtinSynth()->waitUntilLoaded() != synth::BuiltinSynth::State::Ready)
            return false;
        port = outputs->open(0);
        return port != nullptr;
    }
    synth::BuiltinSynth& synth() { return *outputs->builtinSynth(); }
    // Pulls `blocks` blocks as the audio thread would, and says whether any SoundFont byte was read meanwhile.
    std::vector<float> pull(int blocks, bool* readFile = nullptr)
    {
        const std::uint64_t before = synth::SoundFontLibrary::bytesRead();
        std::vector<float> stereo(static_cast<std::size_t>(blocks) * kBlock * 2);
        for (int b = 0; b < blocks; ++b)
            output.pull(stereo.data() + static_cast<std::size_t>(b) * kBlock * 2, kBlock);
        if (readFile != nullptr)
            *readFile = synth::SoundFontLibrary::bytesRead() != before;
        return stereo;
    }
};

TEST(BuiltinSynthSamples, InstrumentsAreReadWhenChosenAndNeverWhileRendering)
{
    Keyboard k;
    if (!k.ready())
        PIANO_SKIP_WITHOUT("a General MIDI SoundFont");
    EXPECT_EQ(k.synth().pinnedPresetCount(), 1u); // the piano every channel starts on
    EXPECT_TRUE(k.synth().pinned(0, 0));

    const std::uint64_t beforeOrgan = synth::SoundFontLibrary::bytesRead();
    ASSERT_TRUE(k.port->send(0x0013C0)); // church organ: sounds as long as its key is held
    EXPECT_GT(synth::SoundFontLibrary::bytesRead(), beforeOrgan) << "the organ's samples were not read at the change";
    EXPECT_TRUE(k.synth().pinned(0, 19));
    ASSERT_TRUE(k.port->send(0x7F3C90));
    bool read = false;
    EXPECT_GT(sound::rms(k.pull(40, &read)), 0.01);
    EXPECT_FALSE(read);

    // Away from the organ while it still sounds: it stays until its voice has ended.
    ASSERT_TRUE(k.port->send(0x0001C0));
    EXPECT_TRUE(k.synth().pinned(0, 19));
    ASSERT_TRUE(k.port->send(0x003C80));
    k.pull(10 * kRate / kBlock);
    ASSERT_TRUE(k.port->send(0x0000C0));
    EXPECT_FALSE(k.synth().pinned(0, 19)) << "the organ outlived its last voice";
    EXPECT_FALSE(k.synth().pinned(0, 1)) << "bright piano, chosen and left without a note";

    // Every instrument in turn, one note each: each one's samples are read at its change and none while
    // rendering; once everything has rung out only the piano is left.
    for (std::uint32_t program = 0; program < 128; ++program) {
        ASSERT_TRUE(k.port->send(0xC0 | program << 8));
        ASSERT_TRUE(k.port->send(0x7F3C90));
        k.pull(20, &read);
        EXPECT_FALSE(read) << "program " << program;
    }
    ASSERT_TRUE(k.port->send(0x003C80));
    k.pull(20 * kRate / kBlock, &read);
    EXPECT_FALSE(read);
    ASSERT_TRUE(k.port->send(0x0000C0));
    EXPECT_EQ(k.synth().pinnedPresetCount(), 1u);
}

// Instrument changes while an audio thread renders without pause, as the sound device's callback does:
// the audio thread reads no SoundFont byte, and each change takes effect.
TEST(BuiltinSynthSamples, InstrumentChangesWhileAnAudioThreadRendersReadNothingOnIt)
{
    Keyboard k;
    if (!k.ready())
        PIANO_SKIP_WITHOUT("a General MIDI SoundFont");
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> readOnAudioThread{0};
    std::atomic<int> blocks{0};
    std::thread audioThread([&] {
        std::vector<float> block(2 * kBlock);
        while (!stop.load()) {
            k.output.pull(block.data(), kBlock);
            blocks.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        readOnAudioThread.store(synth::SoundFontLibrary::bytesReadOnThisThread());
    });
    ASSERT_TRUE(k.port->send(0x7F3090)); // a note that sounds on through the changes
    for (std::uint32_t program : {19u, 40u, 56u, 73u, 0u, 19u, 88u, 24u}) {
        const int seen = blocks.load();
        while (blocks.load() < seen + 3) // let it render a little
            std::this_thread::yield();
        ASSERT_TRUE(k.port->send(0xC0 | program << 8));
        EXPECT_TRUE(k.synth().pinned(0, static_cast<int>(program))) << program;
        ASSERT_TRUE(k.port->send(0x7F3C90));
    }
    stop.store(true);
    audioThread.join();
    EXPECT_EQ(readOnAudioThread.load(), 0u);
    EXPECT_GT(synth::SoundFontLibrary::bytesRead(), 0u);
}

// The synthesizer's sound against a plain FluidSynth synth set up the same way and fed the same messages
// at the same frames: the same to within what a 24-bit output carries, reverb tail included, and exactly
// nothing once it has rung out.
TEST(BuiltinSynthSamples, ARestingSynthRendersNothingButTheReverbTailRingsOut)
{
    Keyboard k;
    if (!k.ready())
        PIANO_SKIP_WITHOUT("a General MIDI SoundFont");
    fluid_settings_t* settings = synth::newSettings(synth::Role::Keyboard, kRate);
    fluid_synth_t* reference = new_fluid_synth(settings);
    ASSERT_GE(synth::SoundFontLibrary::load(reference, k.synth().soundFont()), 0);

    // The note is cut while loud (all sound off), so that the reverb's tail is loud too.
    const std::uint32_t reverbFull = 0x7F5BB0, noteOn = 0x7F3C90, allSoundOff = 0x0078B0;
    std::vector<float> ours, theirs, block(2 * kBlock);
    std::size_t voiceEnded = 0; // where the reference's last voice had ended
    const auto step = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            std::vector<float> mine = k.pull(1);
            ours.insert(ours.end(), mine.begin(), mine.end());
            fluid_synth_write_float(reference, kBlock, block.data(), 0, 2, block.data(), 1, 2);
            theirs.insert(theirs.end(), block.begin(), block.end());
            if (voiceEnded == 0 && fluid_synth_get_active_voice_count(reference) == 0)
                voiceEnded = theirs.size();
        }
    };
    const auto send = [&](std::uint32_t m) {
        ASSERT_TRUE(k.port->send(m));
        synth::dispatch(reference, m & 0xFF, (m >> 8) & 0xFF, (m >> 16) & 0xFF);
    };
    send(reverbFull);
    send(noteOn);
    step(60);
    send(allSoundOff);
    step(8 * kRate / kBlock);

    float largestDifference = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        largestDifference = std::max(largestDifference, std::abs(ours[i] - theirs[i]));
    EXPECT_LT(largestDifference, 1e-6f);
    // The tail rang on after the voice had ended ...
    ASSERT_GT(voiceEnded, 0u);
    ASSERT_LT(voiceEnded + 2 * kRate / 10, ours.size());
    const auto tail = ours.begin() + static_cast<long>(voiceEnded);
    EXPECT_GT(sound::rms({tail, tail + 2 * kRate / 10}), 1e-4);
    // ... and once it had faded the synthesizer rendered nothing at all.
    EXPECT_TRUE(k.synth().idle());
    for (std::size_t i = ours.size() - 2 * kRate / 2; i < ours.size(); ++i)
        ASSERT_EQ(ours[i], 0.0f) << i;

    synth::SoundFontLibrary::deleteSynth(reference);
    delete_fluid_settings(settings);
}

// Without a usable SoundFont the synthesizer stays listed, cannot be opened, and one line on standard
// error says why and which package brings one; in a child process each, as the line is said once per run.
TEST(BuiltinSynthSamplesDeathTest, AMissingOrUnreadableSoundFontIsExplainedInOneLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testsupport::TempFolder folder("piano-garbage");
    const std::filesystem::path garbage = folder / "piano-garbage.sf2";
    std::ofstream(garbage) << "RIFF this is not a SoundFont";
    const struct {
        std::vector<std::string> fonts;
        const char* why;
    } cases[] = {{{"/nonexistent/a.sf2", "/nonexistent/b.sf2"}, "no General MIDI SoundFont found \\(looked for /nonexistent/a.sf2, /nonexistent/b.sf2\\)"},
        {{garbage.string()}, "cannot read the SoundFont [^\n]*piano-garbage"}};
    for (const auto& c : cases) {
        const auto run = [&] {
            audio::OfflineOutput output;
            synth::BuiltinSynth::Options options;
            options.soundFonts = c.fonts;
            auto outputs = synth::KeyboardOutputs::create(&output, options);
            if (outputs->builtinSynth())
                (void)outputs->builtinSynth()->waitUntilLoaded();
            const bool listedNotOpened = outputs->name(0) == "Built-in Synthesizer" && outputs->open(0) == nullptr;
            outputs.reset();
            // The child ends without running destructors: it removes the folder it made itself.
            std::error_code ignored;
            std::filesystem::remove_all(folder.path(), ignored);
            std::exit(listedNotOpened ? 0 : 1);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0),
            std::string("^piano: ") + c.why + "[^\n]*fluid-soundfont-gm[^\n]*\n$");
    }
    std::filesystem::remove(garbage);
}

} // namespace
