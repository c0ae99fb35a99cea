#pragma once
// Counts the gaps and jumps in a recording of a steady sound; a test helper, used on one thread.
//
// A steady sound predicts itself: a pure tone of angular frequency w obeys x[n] = 2cos(w)x[n-1] - x[n-2],
// and a held instrument note is predicted well by a linear predictor fitted to it. A dropout (silence
// inserted by an underrun) or a jump (a lost or repeated block) breaks the prediction for a few samples
// and shows as a spike in the residual; silence inside the sound is counted as well, as a gap can begin
// and end where the wave is near zero.

#include <vector>

namespace audiotest {

struct DiscontinuityOptions {
    int sampleRate = 48000;
    // > 0: the predictor of a pure tone at this frequency; 0: a linear predictor fitted to the signal.
    double toneHz = 0.0;
    int order = 32;
    // Events closer than this are one event: a gap shows at its start and at its end, and the gaps of a
    // busy machine last up to about 50 ms.
    double mergeMs = 100.0;
};

// The sample indexes where a discontinuity starts, in `x` (mono), ignoring its first and last few samples.
std::vector<long long> findDiscontinuities(const std::vector<float>& x, const DiscontinuityOptions& options);

// The sample indexes where silence inside the sound starts: at least half a millisecond below a hundredth
// of the peak. Apart from jumps, which a deliberate change of place makes too, these are what a player
// must never put into a stream (a block of zeros written while waiting for sound).
std::vector<long long> findSilences(const std::vector<float>& x, const DiscontinuityOptions& options);

} // namespace audiotest
