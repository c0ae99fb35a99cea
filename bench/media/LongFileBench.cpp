// An hour-long mp3 played to its end: the player's memory, the CPU its streaming worker and the audio
// thread spend per second of sound, and the time to open it. The file is made once with sox and lame
// (44.1 kHz stereo, 128 kbit/s) and kept in the temp folder; the output runs at 48 kHz, so every
// frame goes through the resampler. Then the same file pulled at the pace of a real device, with the
// worker left to keep up on its own: the frames it was late with.
#include "BenchOutput.h"
#include "engine/media/AudioFilePlayer.h"
#include "engine/media/MediaEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kBuffer = 1024;
const std::string kAlias = "hour";

double residentMb()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The hour-long file, made on first use (about a minute of sox and lame).
std::string hourLongMp3()
{
    const auto path = std::filesystem::temp_directory_path() / "piano-bench-hour.mp3";
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > 50'000'000)
        return path.string();
    const std::string partial = path.string() + ".part";
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 -t wav - synth 3600 sine 440 sine 660 vol 0.5 2>/dev/null"
                                " | lame --silent -q 9 -b 128 - '" + partial + "' && mv '" + partial + "' '" +
                                path.string() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    return path.string();
}

std::string ask(media::MediaEngine& engine, const std::string& what)
{
    std::string reply;
    (void)engine.sendString("status " + kAlias + " " + what, reply);
    return reply;
}

void BM_HourLongMp3PlaysToItsEnd(benchmark::State& state)
{
    const std::string path = hourLongMp3();
    if (path.empty()) {
        state.SkipWithError("sox or lame missing: cannot make the hour-long mp3");
        return;
    }
    for (auto _ : state) {
        bench::BenchOutput out(kRate, kBuffer);
        media::MediaEngine engine(&out);
        const double before = residentMb();
        const auto openStart = std::chrono::steady_clock::now();
        if (engine.open("MPEGvideo", path, kAlias) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        const double openMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - openStart).count();
        const double afterOpen = residentMb();
        std::string reply;
        (void)engine.sendString("play " + kAlias + " from 0", reply);

        // Pulled as fast as the worker reads: settle() lets it fill the ring before each block, so
        // the audio thread's time (the pulls) and the worker's (all other CPU of the process) part.
        const double cpuStart = processCpuSeconds();
        const double mainStart = threadCpuSeconds();
        double pullSeconds = 0;
        double peak = afterOpen;
        int64_t blocks = 0;
        while (ask(engine, "mode") == "playing") {
            engine.settle();
            const auto t = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(out.pull().data());
            pullSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
            if (++blocks % 4096 == 0)
                peak = std::max(peak, residentMb());
        }
        peak = std::max(peak, residentMb());
        const double workerSeconds = (processCpuSeconds() - cpuStart) - (threadCpuSeconds() - mainStart);
        const double audioSeconds = static_cast<double>(blocks) * kBuffer / kRate;

        state.counters["open_ms"] = openMs;
        state.counters["length_s"] = std::stod(ask(engine, "length")) / 1000.0;
        state.counters["end_position_s"] = std::stod(ask(engine, "position")) / 1000.0;
        state.counters["played_s"] = audioSeconds;
        state.counters["player_MB_at_open"] = afterOpen - before;
        state.counters["player_MB_peak"] = peak - before;
        state.counters["worker_cpu_pct"] = 100.0 * workerSeconds / audioSeconds;
        state.counters["audio_thread_cpu_pct"] = 100.0 * pullSeconds / audioSeconds;
    }
}
BENCHMARK(BM_HourLongMp3PlaysToItsEnd)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// 30 s from the middle of the hour, 256 frames every 5.3 ms as a device callback would ask for them,
// nothing waiting for the worker: the silence before the first sound (the seek), the frames played as
// silence after it because the worker was late (0 is the aim), and blocks that this thread itself
// started more than 20 ms late (the machine's own stalls).
void BM_HourLongMp3AtDevicePace(benchmark::State& state)
{
    const std::string path = hourLongMp3();
    auto reader = path.empty() ? nullptr : media::AudioFileReader::open(path);
    if (!reader) {
        state.SkipWithError("cannot make or open the hour-long mp3");
        return;
    }
    constexpr int kBlock = 256;
    for (auto _ : state) {
        auto opened = media::AudioFilePlayer::open(std::move(reader), kRate);
        if (!opened) {
            state.SkipWithError("no sample-rate converter");
            return;
        }
        media::AudioFilePlayer& player = *opened;
        player.seekPrepared(1'800'000, player.prepareSeek(1'800'000));
        player.play();
        std::vector<float> out(2 * kBlock);
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double{kBlock} / kRate));
        auto next = Clock::now();
        int lateBlocks = 0;
        int64_t beforeSound = -1; // silence while the worker seeks and decodes the first chunk
        for (int i = 0; i < 30 * kRate / kBlock; ++i) {
            std::this_thread::sleep_until(next);
            if (Clock::now() - next > std::chrono::milliseconds(20))
                ++lateBlocks;
            std::fill(out.begin(), out.end(), 0.0f);
            player.render(out.data(), kBlock);
            if (beforeSound < 0 && std::any_of(out.begin(), out.end(), [](float v) { return v != 0.0f; }))
                beforeSound = player.underrunFrames();
            next += period;
        }
        state.counters["start_delay_frames"] = static_cast<double>(beforeSound);
        state.counters["underrun_frames_after_start"] = static_cast<double>(player.underrunFrames() - beforeSound);
        state.counters["late_blocks_over_20ms"] = lateBlocks;
        state.counters["position_s"] = static_cast<double>(player.positionMs()) / 1000.0;
    }
}
BENCHMARK(BM_HourLongMp3AtDevicePace)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
