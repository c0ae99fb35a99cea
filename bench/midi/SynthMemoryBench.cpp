// What the synthesizers cost in memory, and how soon they sound: the keyboard's synthesizer after its
// first note, the sequencer after the default tune, the keyboard after every instrument in turn. The
// sound is pulled offline (as fast as it renders), in a process of its own without the window, so the
// figures are the synthesizers' own plus a small base; bench/midi/memory.sh measures the real program.
// Prints numbers; never fails.

#include "tests/support/SoundAnalysis.h"

#include "engine/media/MediaEngine.h"
#include "engine/synth/KeyboardOutputs.h"
#include "engine/synth/SoundFontLibrary.h"
#include "platform/audio/OfflineOutput.h"
#include "resources/Resources.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;
constexpr int kBlock = 256;

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Pulls until the sound first exceeds -60 dBFS, at most `limitBlocks` blocks; the frames until then.
int framesToSound(audio::OfflineOutput& output, int limitBlocks)
{
    std::vector<float> block(2 * kBlock);
    for (int b = 0; b < limitBlocks; ++b) {
        output.pull(block.data(), kBlock);
        for (int i = 0; i < kBlock; ++i) {
            if (std::abs(block[static_cast<std::size_t>(2 * i)]) > 1e-3f)
                return b * kBlock + i;
        }
    }
    return -1;
}

void pullSeconds(audio::OfflineOutput& output, double seconds)
{
    std::vector<float> block(2 * kBlock);
    for (int b = 0; b < static_cast<int>(seconds * kRate / kBlock); ++b)
        output.pull(block.data(), kBlock);
}

void printPercentiles(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))]; };
    std::printf("  %-52s median %7.2f  p90 %7.2f  max %7.2f ms\n", what, at(0.5), at(0.9), values.back());
}

} // namespace

int main()
{
    std::printf("Synthesizer memory (resident set of this process, MB) and time to sound\n");
    std::printf("  %-52s %7.1f\n", "process base (no synthesizer)", residentMegabytes());

    audio::OfflineOutput output(kRate, kBlock);
    const auto created = Clock::now();
    std::unique_ptr<synth::KeyboardOutputs> outputs = synth::KeyboardOutputs::create(&output);
    if (!outputs->builtinSynth() || outputs->builtinSynth()->waitUntilLoaded() != synth::BuiltinSynth::State::Ready) {
        std::printf("  skipped: no usable General MIDI SoundFont\n");
        return 0;
    }
    const double loadMs = milliseconds(Clock::now() - created);
    std::unique_ptr<midi::MidiPort> port = outputs->open(0);
    (void)port->send(0x7F3190);
    const int firstSound = framesToSound(output, 100);
    pullSeconds(output, 0.5);
    std::printf("  %-52s %7.1f   (whole-font loading: 216 in the real program)\n", "keyboard synthesizer, after its first note",
        residentMegabytes());
    std::printf("  %-52s %7.1f ms (whole font: about 340 ms)\n", "start of loading to ready", loadMs);
    std::printf("  %-52s %7.2f ms\n", "first note to sound (-60 dBFS)", firstSound * 1000.0 / kRate);

    // The default tune through the media engine, to its end.
    const std::filesystem::path tune =
        std::filesystem::temp_directory_path() / ("piano-bench-tune-" + std::to_string(getpid()) + ".mid");
    {
        const auto bytes = resources::embeddedTune();
        std::ofstream(tune, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::unique_ptr<media::MediaService> media = media::createMediaEngine(&output);
    std::string reply;
    if (media->open("Sequencer", tune.string(), "tune") == 0) {
        const auto play = Clock::now();
        (void)media->sendString("play tune from 0", reply);
        const double playMs = milliseconds(Clock::now() - play);
        for (int guard = 0; guard < 600; ++guard) {
            pullSeconds(output, 1.0);
            (void)media->sendString("status tune mode", reply);
            if (reply != "playing")
                break;
        }
        std::printf("  %-52s %7.1f   (whole-font loading: about 315 in the real program)\n",
            "and the sequencer, after the default tune", residentMegabytes());
        std::printf("  %-52s %7.1f ms\n", "first play of a song (synth made, presets read)", playMs);
    }
    std::filesystem::remove(tune);

    // From here on an audio thread pulls blocks in real time, as the sound device's callback does, and
    // notes when sound first comes after it was armed.
    std::atomic<bool> stop{false};
    std::atomic<long long> armedAt{0}, soundAt{0};
    std::thread audioThread([&] {
        std::vector<float> block(2 * kBlock);
        auto next = Clock::now();
        while (!stop.load()) {
            output.pull(block.data(), kBlock);
            if (armedAt.load() != 0 && soundAt.load() == 0) {
                for (int i = 0; i < 2 * kBlock; ++i) {
                    if (std::abs(block[static_cast<std::size_t>(i)]) > 1e-3f) {
                        soundAt.store(Clock::now().time_since_epoch().count());
                        break;
                    }
                }
            }
            next += std::chrono::microseconds(1'000'000 * kBlock / kRate);
            std::this_thread::sleep_until(next);
        }
    });

    // A key pressed at rest, on the instrument already chosen and just after choosing another: from the
    // click (or the key) to the first sound out of the callback, block wait included.
    std::vector<double> keyOnly, changeThenKey;
    const auto measure = [&](bool change, std::uint32_t program) {
        (void)port->send(0x0078B0); // all sound off, then wait until the synthesizer rests
        while (!outputs->builtinSynth()->idle())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        soundAt.store(0);
        const auto start = Clock::now();
        armedAt.store(start.time_since_epoch().count());
        if (change)
            (void)port->send(0xC0 | program << 8);
        (void)port->send(0x7F3C90);
        while (soundAt.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        armedAt.store(0);
        const double ms = static_cast<double>(soundAt.load() - start.time_since_epoch().count()) / 1e6;
        (change ? changeThenKey : keyOnly).push_back(ms);
    };
    for (std::uint32_t program : {0u, 19u, 40u, 56u, 73u, 24u, 48u, 88u, 4u, 11u}) {
        measure(false, program);
        measure(true, program);
    }
    printPercentiles("key at rest to sound (no change)", keyOnly);
    printPercentiles("program change then key, at rest, to sound", changeThenKey);

    // Every instrument in turn, one note each, a fifth of a second apart.
    std::vector<double> changeMs;
    double most = 0;
    for (std::uint32_t program = 0; program < 128; ++program) {
        const auto change = Clock::now();
        (void)port->send(0xC0 | program << 8);
        changeMs.push_back(milliseconds(Clock::now() - change));
        (void)port->send(0x7F3C90);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        most = std::max(most, residentMegabytes());
    }
    stop.store(true);
    audioThread.join();
    std::printf("  %-52s %7.1f\n", "most while stepping through the 128 instruments", most);
    (void)port->send(0x003C80);
    pullSeconds(output, 10);
    (void)port->send(0x0000C0);
    std::printf("  %-52s %7.1f   (%zu presets still pinned)\n", "after they rang out and the piano came back",
        residentMegabytes(), outputs->builtinSynth()->pinnedPresetCount());
    printPercentiles("program change (lent synth, samples read; GUI thread)", changeMs);

    // What a block costs the audio thread once everything has rung out: the keyboard's synthesizer and
    // the sequencer stopped at the tune's end, both resting.
    pullSeconds(output, 10);
    std::vector<float> block(2 * kBlock);
    const int blocks = 20000;
    const auto idleStart = Clock::now();
    for (int b = 0; b < blocks; ++b)
        output.pull(block.data(), kBlock);
    const double idleUs = milliseconds(Clock::now() - idleStart) * 1000.0 / blocks;
    std::printf("  %-52s %7.2f us (rendering FluidSynth idle: about 9 us), %.3f %% of a core\n",
        "a 256-frame block with both synthesizers resting", idleUs, idleUs / (1e6 * kBlock / kRate) * 100.0);
    return 0;
}
