// Counts discontinuities in a recording made with `parec --format=float32le --channels=1`.
//
//   audio_dropout_count FILE [--rate R] [--tone HZ] [--skip S | --from F] [--seconds D]
//
// The analysed stretch starts S seconds after the sound begins (the first sample above 1 % of full
// scale), or F seconds after the recording begins, and lasts D seconds, ending early if the sound ends.
// Prints "dropouts N seconds D", "silences M" (the dropouts that are silence inside the sound, which no
// deliberate change of place makes), the time of each event from the start of the stretch's sound and
// "sound from S" (where the sound starts in the recording, to line events of two recordings up), and
// exits 0; 2 when the file holds no sound or less than asked for.

#include "tests/audio/Discontinuities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [--rate R] [--tone HZ] [--skip S] [--seconds D]\n", argv[0]);
        return 2;
    }
    audiotest::DiscontinuityOptions options;
    double skip = 0.0;
    double from = -1.0;
    double seconds = 1e9;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const double v = std::atof(argv[i + 1]);
        if (a == "--rate") options.sampleRate = static_cast<int>(v);
        else if (a == "--tone") options.toneHz = v;
        else if (a == "--skip") skip = v;
        else if (a == "--from") from = v;
        else if (a == "--seconds") seconds = v;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<float> all;
    float v = 0.0f;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v))
        all.push_back(v);
    std::size_t onset = 0;
    while (onset < all.size() && std::fabs(all[onset]) < 0.01f)
        ++onset;
    std::size_t last = all.size();
    while (last > onset && std::fabs(all[last - 1]) < 0.01f)
        --last;
    std::size_t begin = onset + static_cast<std::size_t>(skip * options.sampleRate);
    if (from >= 0.0) {
        begin = std::max(onset, static_cast<std::size_t>(from * options.sampleRate));
        skip = static_cast<double>(begin - onset) / options.sampleRate;
    }
    // The sound's last 50 ms are left out: the recording stops somewhere in a wave.
    const std::size_t tail = static_cast<std::size_t>(options.sampleRate / 20);
    if (onset >= all.size() || begin + tail >= last) {
        std::printf("no sound\n");
        return 2;
    }
    const std::size_t end = std::min(last - tail, begin + static_cast<std::size_t>(seconds * options.sampleRate));
    const std::vector<float> x(all.begin() + static_cast<std::ptrdiff_t>(begin), all.begin() + static_cast<std::ptrdiff_t>(end));
    const std::vector<long long> events = audiotest::findDiscontinuities(x, options);
    const std::vector<long long> silences = audiotest::findSilences(x, options);
    const double analysed = static_cast<double>(x.size()) / options.sampleRate;
    for (long long e : events)
        std::printf("at %.3f s\n", skip + static_cast<double>(e) / options.sampleRate);
    for (long long e : silences)
        std::printf("at %.3f s silence\n", skip + static_cast<double>(e) / options.sampleRate);
    std::printf("dropouts %zu seconds %.1f\n", events.size(), analysed);
    std::printf("silences %zu\n", silences.size());
    std::printf("sound from %.3f\n", static_cast<double>(onset) / options.sampleRate);
    const bool asked = seconds < 1e9;
    return asked && analysed + 0.5 < seconds ? 2 : 0;
}
