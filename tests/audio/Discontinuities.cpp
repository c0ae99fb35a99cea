#include "tests/audio/Discontinuities.h"

#include <algorithm>
#include <cmath>

namespace audiotest {

namespace {

// Least-squares predictor coefficients a[1..p] (x[n] ~ sum a[k] x[n-k]) by Levinson-Durbin.
std::vector<double> fitPredictor(const std::vector<float>& x, int order)
{
    std::vector<double> r(static_cast<std::size_t>(order) + 1, 0.0);
    for (int k = 0; k <= order; ++k)
        for (std::size_t n = static_cast<std::size_t>(k); n < x.size(); ++n)
            r[static_cast<std::size_t>(k)] += static_cast<double>(x[n]) * x[n - static_cast<std::size_t>(k)];
    std::vector<double> a(static_cast<std::size_t>(order) + 1, 0.0);
    double error = r[0] * (1.0 + 1e-9) + 1e-12;
    for (int i = 1; i <= order; ++i) {
        double acc = r[static_cast<std::size_t>(i)];
        for (int j = 1; j < i; ++j)
            acc -= a[static_cast<std::size_t>(j)] * r[static_cast<std::size_t>(i - j)];
        const double k = acc / error;
        std::vector<double> next = a;
        next[static_cast<std::size_t>(i)] = k;
        for (int j = 1; j < i; ++j)
            next[static_cast<std::size_t>(j)] = a[static_cast<std::size_t>(j)] - k * a[static_cast<std::size_t>(i - j)];
        a = next;
        error *= 1.0 - k * k;
    }
    return a;
}

// Adds an event unless it falls within the merge distance of the last one.
class Events {
public:
    explicit Events(const DiscontinuityOptions& options)
        : m_merge(static_cast<long long>(options.mergeMs * options.sampleRate / 1000.0))
    {
    }
    void add(long long at)
    {
        if (m_events.empty() || at - m_events.back() > m_merge)
            m_events.push_back(at);
    }
    std::vector<long long> take() { return std::move(m_events); }

private:
    long long m_merge;
    std::vector<long long> m_events;
};

double peakOf(const std::vector<float>& x)
{
    double peak = 0.0;
    for (float v : x)
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return peak;
}

// Calls `quiet(start)` once for each run of at least half a millisecond below a hundredth of the peak
// between samples `from` and `to`.
template <typename F>
void forEachQuietRun(const std::vector<float>& x, std::size_t from, std::size_t to, int sampleRate, F&& quiet)
{
    const std::size_t quietRun = static_cast<std::size_t>(sampleRate / 2000);
    const double level = 0.01 * peakOf(x);
    std::size_t quietSince = 0;
    bool inQuiet = false;
    for (std::size_t n = from; n < to; ++n) {
        if (std::fabs(x[n]) < level) {
            if (!inQuiet) {
                inQuiet = true;
                quietSince = n;
            } else if (n - quietSince == quietRun) {
                quiet(static_cast<long long>(quietSince));
            }
        } else {
            inQuiet = false;
        }
    }
}

} // namespace

std::vector<long long> findSilences(const std::vector<float>& x, const DiscontinuityOptions& options)
{
    Events events(options);
    if (x.size() > 64)
        forEachQuietRun(x, 32, x.size() - 32, options.sampleRate, [&](long long at) { events.add(at); });
    return events.take();
}

std::vector<long long> findDiscontinuities(const std::vector<float>& x, const DiscontinuityOptions& options)
{
    std::vector<double> a;
    if (options.toneHz > 0.0)
        a = {0.0, 2.0 * std::cos(2.0 * M_PI * options.toneHz / options.sampleRate), -1.0};
    else
        a = fitPredictor(x, options.order);
    const std::size_t p = a.size() - 1;
    if (x.size() < 4 * p + 16)
        return {};

    const double peak = peakOf(x);
    std::vector<double> residual(x.size(), 0.0);
    double sumSquares = 0.0;
    for (std::size_t n = p; n < x.size(); ++n) {
        double e = x[n];
        for (std::size_t k = 1; k <= p; ++k)
            e -= a[k] * x[n - k];
        residual[n] = std::fabs(e);
        sumSquares += e * e;
    }
    const double rms = std::sqrt(sumSquares / static_cast<double>(x.size() - p));
    // A spike well above the predictor's usual error and of a size one hears; a pure tone predicts
    // itself to its quantisation noise, so there the level bound decides.
    const double threshold = std::max(8.0 * rms, 0.03 * peak);

    // Spikes and silences in one time line, so that a gap's start and end merge into one event.
    std::vector<long long> found;
    for (std::size_t n = 2 * p; n + p < x.size(); ++n) {
        if (residual[n] > threshold)
            found.push_back(static_cast<long long>(n));
    }
    forEachQuietRun(x, 2 * p, x.size() - p, options.sampleRate, [&](long long at) { found.push_back(at); });
    std::sort(found.begin(), found.end());
    Events events(options);
    for (long long at : found)
        events.add(at);
    return events.take();
}

} // namespace audiotest
