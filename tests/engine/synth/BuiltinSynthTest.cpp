/*
 * Tests the keyboard's built-in synthesizer through its device list. Most tests wrap an offline
 * output in a LoadedSynth, wait for the SoundFont load, open device 0 and send packed MIDI
 * messages, then measure the rendered audio for loudness, pitch, timbre or exact silence. Two
 * tests hold the SoundFont library's lock so that messages arrive while the synthesizer is still
 * loading. One checks listing and refusal when there is no audio output or no usable SoundFont,
 * and one plays through SDL's disk driver instead of the offline output.
 */
#include "tests/support/SoundAnalysis.h"

#include "engine/synth/KeyboardOutputs.h"
#include "engine/synth/SoundFontLibrary.h"
#include "platform/audio/OfflineOutput.h"
#include "platform/audio/SdlOutput.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

constexpr int kRate = 48000;

std::vector<float> render(audio::OfflineOutput& output, double seconds)
{
    // Interleaved stereo: frames are seconds times the rate, doubled for two channels, so 0.5 s at
    // 48000 Hz is 24000 frames and 48000 floats.
    std::vector<float> stereo(static_cast<std::size_t>(seconds * output.sampleRate()) * 2);
    output.pull(stereo.data(), static_cast<int>(stereo.size() / 2));
    return stereo;
}

// A device list over an offline output whose synthesizer has finished loading.
struct LoadedSynth {
    audio::OfflineOutput output{kRate, 256};
    std::unique_ptr<synth::KeyboardOutputs> outputs = synth::KeyboardOutputs::create(&output);

    // False when there is no built-in synth at all, or when its load ended in any state other than
    // Ready.
    bool ready() { return outputs->builtinSynth() && outputs->builtinSynth()->waitUntilLoaded() == synth::BuiltinSynth::State::Ready; }
};

// Plays `message` and returns the left channel from 0.1 s to 0.6 s after it, past the attack.
std::vector<float> playAndListen(LoadedSynth& synth, midi::MidiPort& port, std::uint32_t message)
{
    EXPECT_TRUE(port.send(message));
    render(synth.output, 0.1);
    return sound::leftChannel(render(synth.output, 0.5));
}

TEST(BuiltinSynth, KeysSoundAtTheirPitch)
{
    struct Case {
        std::uint32_t noteOn;
        double hertz;
    };
    // Messages are packed with the status in the low byte, then the note, then the velocity:
    // 0x7F3190 is a note-on on channel 0 for note 0x31 = 49, C#3 at 138.59 Hz, velocity 127; 0x3C
    // = 60 is middle C at 261.63 Hz.
    const Case cases[] = {{0x7F3190, 138.59}, {0x7F3090, 130.81}, {0x7F3C90, 261.63}, {0x7F5390, 987.77}};
    for (const Case& c : cases) {
        LoadedSynth synth;
        ASSERT_TRUE(synth.ready());
        std::unique_ptr<midi::MidiPort> port = synth.outputs->open(0);
        ASSERT_NE(port, nullptr);
        const std::vector<float> sound = playAndListen(synth, *port, c.noteOn);
        EXPECT_GT(sound::rms(sound), 0.01) << std::hex << c.noteOn;
        const double f0 = sound::fundamental(sound, kRate, 60, 1200);
        EXPECT_NEAR(sound::cents(f0, c.hertz), 0.0, 5.0) << std::hex << c.noteOn << std::dec << ": " << f0 << " Hz";
    }
}

TEST(BuiltinSynth, ProgramChangeSentWhileLoadingGivesAnotherInstrument)
{
    LoadedSynth piano;
    std::unique_ptr<midi::MidiPort> pianoPort = piano.outputs->open(0);
    ASSERT_NE(pianoPort, nullptr);
    // The piano finishes loading before the lock is taken, so only the guitar's load is held back.
    ASSERT_TRUE(piano.ready());
    // Held in its load, which waits for the library's lock: the program is kept and applied when the
    // SoundFont is in.
    auto library = synth::SoundFontLibrary::lock();
    LoadedSynth guitar;
    std::unique_ptr<midi::MidiPort> guitarPort = guitar.outputs->open(0);
    ASSERT_NE(guitarPort, nullptr);
    // Program change on channel 0 to program 0x19 = 25, sent while the synth is still loading.
    ASSERT_TRUE(guitarPort->send(0x0019C0));
    // Rendering a little lets the message pass through the audio side before the state is checked.
    render(guitar.output, 0.01);
    EXPECT_EQ(guitar.outputs->builtinSynth()->state(), synth::BuiltinSynth::State::Loading);
    library.unlock();
    ASSERT_TRUE(guitar.ready());

    const std::vector<float> pianoSound = playAndListen(piano, *pianoPort, 0x7F3190);
    const std::vector<float> guitarSound = playAndListen(guitar, *guitarPort, 0x7F3190);
    EXPECT_NEAR(sound::cents(sound::fundamental(guitarSound, kRate), 138.59), 0.0, 5.0);
    // A distance above 0.2 between the two partial profiles shows the guitar sounds unlike the
    // piano at the same pitch, which it could only do if the held program change was applied.
    const std::vector<double> a = sound::partialProfile(pianoSound, kRate, 138.59);
    const std::vector<double> b = sound::partialProfile(guitarSound, kRate, 138.59);
    double distance = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        distance += std::abs(a[k] - b[k]);
    EXPECT_GT(distance, 0.2) << "the partials of both notes are alike: the program change was lost";
}

TEST(BuiltinSynth, NoteSentWhileLoadingIsDroppedNotPlayedLate)
{
    auto library = synth::SoundFontLibrary::lock(); // holds the load
    LoadedSynth synth;
    std::unique_ptr<midi::MidiPort> port = synth.outputs->open(0);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->send(0x7F3190));
    render(synth.output, 0.01);
    EXPECT_EQ(synth.outputs->builtinSynth()->state(), synth::BuiltinSynth::State::Loading);
    library.unlock();
    ASSERT_TRUE(synth.ready());
    EXPECT_LT(sound::rms(render(synth.output, 0.3)), 1e-4); // an idle synthesizer is not bit-exact silence
}

TEST(BuiltinSynth, ClosingThePortTakesTheSynthOutOfTheMix)
{
    LoadedSynth synth;
    ASSERT_TRUE(synth.ready());
    std::unique_ptr<midi::MidiPort> port = synth.outputs->open(0);
    // 0x10 has its high bit clear, so it is no status byte and send must refuse it.
    EXPECT_FALSE(port->send(0x7F3110)); // malformed: refused, not played
    EXPECT_GT(sound::rms(playAndListen(synth, *port, 0x7F3190)), 0.01);
    port.reset();
    // Bit-exact zeros, unlike the idle threshold used elsewhere: with no open port the synth adds
    // nothing to the mix.
    for (float sample : render(synth.output, 0.2))
        ASSERT_EQ(sample, 0.0f);
    port = synth.outputs->open(0);
    ASSERT_NE(port, nullptr);
    EXPECT_GT(sound::rms(playAndListen(synth, *port, 0x7F3C90)), 0.01);
}

TEST(BuiltinSynth, DeviceZeroIsListedButCannotOpenWithoutAudioOrSoundFont)
{
    const std::filesystem::path garbage = testsupport::processTempFolder() / "piano-garbage.sf2";
    std::ofstream(garbage) << "RIFF this is not a SoundFont";
    audio::OfflineOutput output;
    synth::BuiltinSynth::Options missing;
    missing.soundFonts = {"/nonexistent/none.sf2"};
    synth::BuiltinSynth::Options damaged;
    damaged.soundFonts = {"/nonexistent/none.sf2", garbage.string()};

    std::vector<std::unique_ptr<midi::MidiOutputs>> lists;
    // Three lists: no audio output, a missing file, and a missing file followed by an unreadable
    // one.
    lists.push_back(synth::KeyboardOutputs::create(nullptr));
    lists.push_back(synth::KeyboardOutputs::create(&output, missing));
    auto damagedList = synth::KeyboardOutputs::create(&output, damaged);
    ASSERT_NE(damagedList->builtinSynth(), nullptr);
    EXPECT_EQ(damagedList->builtinSynth()->waitUntilLoaded(), synth::BuiltinSynth::State::Failed);
    lists.push_back(std::move(damagedList));
    // Removed only after waitUntilLoaded has reported Failed, so the load is done with the file.
    std::filesystem::remove(garbage);

    for (auto& outputs : lists) {
        ASSERT_GE(outputs->count(), 1);
        EXPECT_EQ(outputs->name(0), "Built-in Synthesizer");
        EXPECT_EQ(outputs->open(0), nullptr);
        // Indices outside [0, count) give an empty name and no port.
        EXPECT_EQ(outputs->name(-1), "");
        EXPECT_EQ(outputs->name(outputs->count()), "");
        EXPECT_EQ(outputs->open(-1), nullptr);
        EXPECT_EQ(outputs->open(outputs->count()), nullptr);
        for (int i = 0; i < outputs->count(); ++i)
            EXPECT_LE(outputs->name(i).size(), 31u);
    }
}

TEST(BuiltinSynth, PlaysThroughTheRealOutputIntoSdlsDiskDriver)
{
    const std::filesystem::path file = testsupport::processTempFolder() / "synth-disk.raw";
    // Set before openDefaultOutput, so SDL writes its output to this file instead of a sound
    // device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::unique_ptr<audio::AudioOutput> output = audio::openDefaultOutput();
    ASSERT_NE(output, nullptr);
    std::unique_ptr<synth::KeyboardOutputs> outputs = synth::KeyboardOutputs::create(output.get());
    ASSERT_NE(outputs->builtinSynth(), nullptr);
    ASSERT_EQ(outputs->builtinSynth()->waitUntilLoaded(), synth::BuiltinSynth::State::Ready);
    std::unique_ptr<midi::MidiPort> port = outputs->open(0);
    ASSERT_TRUE(port->send(0x7F3190));

    // Let the driver write a good 0.3 s after the note went in.
    const auto bytesPerSecond = static_cast<std::uintmax_t>(output->sampleRate()) * 2 * sizeof(float);
    const std::uintmax_t wanted = std::filesystem::file_size(file) + bytesPerSecond * 3 / 10;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::filesystem::file_size(file) < wanted && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Released in reverse order of creation: the port before the list that opened it, and the list
    // before the output it renders into, before the file is read.
    port.reset();
    outputs.reset();
    output.reset();

    const std::vector<float> samples = testsupport::readFloats(file);
    std::filesystem::remove(file);
    ASSERT_GE(samples.size() * sizeof(float), wanted);
    float peak = 0;
    for (float s : samples) {
        // Every written sample lies within full scale, and a peak above 0.05 shows the note
        // reached the file.
        ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_GT(peak, 0.05f);
}

} // namespace
