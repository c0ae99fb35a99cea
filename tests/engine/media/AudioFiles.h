#pragma once
// Audio files written for the media tests, in a temporary folder of the test process's own.

#include "tests/support/TempFolder.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace media::testing {

// The process's own folder (see TempFolder); removed when the process ends.
inline std::filesystem::path tempDir()
{
    return testsupport::processTempFolder().path();
}

// A stereo file of `frames` frames whose left and right samples `sample(frame)` gives.
inline std::string writeStereo(const std::string& name, int rate, int64_t frames,
                               const std::function<std::pair<double, double>(int64_t)>& sample,
                               int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    const std::string path = (tempDir() / name).string();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> data(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        const auto [left, right] = sample(i);
        data[2 * i] = static_cast<float>(left);
        data[2 * i + 1] = static_cast<float>(right);
    }
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return path;
}

// A stereo sine file: left at amplitude 0.5, right at 0.25.
inline std::string writeSine(const std::string& name, int rate, double seconds, double hz = 440.0,
                             int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    return writeStereo(
        name, rate, static_cast<int64_t>(rate * seconds),
        [&](int64_t i) {
            const double v = std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
            return std::pair{0.5 * v, 0.25 * v};
        },
        format);
}

} // namespace media::testing
