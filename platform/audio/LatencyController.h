#pragma once
// Chooses the buffer of a low-latency stream from the underruns it reports; owned by the thread that runs the stream.
//
// The buffer moves on a ladder of sizes a factor √2 apart. An underrun raises it two rungs at once (a
// dropout is heard, a few more milliseconds are not). After a steady stretch without underruns it tries
// one rung lower; when that lower rung underruns within a stretch it goes back up one rung and waits twice
// as long before the next try, so a machine that cannot sustain the lower rung hears a probe less and less
// often, while a machine whose stalls have ended comes back down a rung per stretch. Time is counted in
// frames played, never read from a clock, so the logic is the same under test as on a device.

#include <vector>

namespace audio {

class LatencyController {
public:
    struct Options {
        int sampleRate = 48000;
        double minMs = 5.0;
        double maxMs = 320.0;
        double startMs = 7.0;
        // Time without underruns before a lower rung is tried; doubled after each failed try, up to maxSteadySeconds.
        double steadySeconds = 30.0;
        double maxSteadySeconds = 480.0;
    };

    explicit LatencyController(const Options& options);

    int bufferFrames() const { return m_rungs[static_cast<std::size_t>(m_rung)]; }
    double bufferMs() const;

    // The stream reported an underrun. True when the buffer changed.
    bool underrun();
    // `frames` more frames were played without an underrun. True when the buffer was lowered.
    bool played(long long frames);

private:
    void moveTo(int rung);

    std::vector<int> m_rungs; // frames, ascending
    int m_sampleRate;
    int m_rung = 0;
    long long m_baseSteadyFrames;
    long long m_maxSteadyFrames;
    long long m_steadyFrames;     // needed at this rung before the next try
    long long m_framesAtRung = 0; // played since the last change or underrun
    bool m_probing = false;       // the current rung is a try that has not yet held for a stretch
};

} // namespace audio
