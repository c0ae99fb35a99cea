#pragma once
// Measures of rendered sound for the media tests.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace media::testing {

// Root mean square of the samples [from, to).
inline double rms(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, v.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double{v[i]} * v[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// The frequency of a tone in the left channel of interleaved stereo frames [from, to), in Hz, from its
// upward zero crossings (placed between samples by interpolation); 0 without two of them.
inline double toneHz(const std::vector<float>& stereo, size_t from, size_t to, int rate)
{
    to = std::min(to, stereo.size() / 2);
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (size_t n = from + 1; n < to; ++n) {
        const double a = stereo[2 * (n - 1)];
        const double b = stereo[2 * n];
        if (a < 0 && b >= 0) {
            const double at = static_cast<double>(n - 1) + a / (a - b);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings >= 2 ? (crossings - 1) * rate / (last - first) : 0.0;
}

} // namespace media::testing
