#pragma once
// Chooses the buffer of a low-latency stream from the underruns it reports; owned by the thread that runs the stream.
//
// The buffer moves on a ladder of sizes a factor √2 apart. An underrun raises it two rungs at once (a
// dropout is heard, a few more milliseconds are not). After a steady stretch without underruns it tries
// one rung lower; when that lower rung underruns within a stretch it goes back up one rung and waits twice
// as long before the next try, so a machine that cannot sustain the lower rung hears a probe less and less
// often, while a machine whose stalls have ended comes back down a rung per stretch. Time is counted in
// frames played, never read from a clock, so the logic is the same under test as on a device.
//
// It starts a few rungs above where it is headed: a program that has just started still loads and touches
// much for the first time, and so does the rest of a machine that has just started it; a stall then would
// be its first note's click. Measured on a busy virtual machine while the program started: an unrelated
// real-time thread woken every millisecond went up to 16 ms without running, in clusters over the first
// 15 s, and rarely above 10 ms after that. From the start it comes down one rung per short stretch (the
// warm-up) to warmUpToMs, and from there on as above; an underrun ends the warm-up. With the defaults
// (28 ms down to 7 ms, 15 s a rung) it is at 7 ms after a minute of sound and tries lower half a minute
// later. On that machine, twenty starts on PulseAudio lost 4 blocks in their first minutes in all (16 of
// them none), where ten that started at 14 ms lost 12 (3 of them none); after the minute the sound latency
// was 8.5-10.9 ms in 17 of the twenty, against 10.8-56.1 ms in the ten, whose early underruns had raised it.

#include <vector>

namespace audio {

class LatencyController {
public:
    struct Options {
        int sampleRate = 48000;
        double minMs = 5.0;
        double maxMs = 320.0;
        double startMs = 28.0;
        // The warm-up: from the start down to this rung, one rung per warmUpSeconds played without underruns.
        double warmUpToMs = 7.0;
        double warmUpSeconds = 15.0;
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
    int rungAtOrAbove(double ms, double minMs, double maxMs) const;

    std::vector<int> m_rungs; // frames, ascending
    int m_sampleRate;
    int m_rung = 0;
    long long m_baseSteadyFrames;
    long long m_maxSteadyFrames;
    long long m_steadyFrames;     // needed at this rung before the next try
    long long m_framesAtRung = 0; // played since the last change or underrun
    bool m_probing = false;       // the current rung is a try that has not yet held for a stretch
    int m_warmUpRung = 0;         // while above it, the stretch is the warm-up's
    bool m_warmingUp = false;
    long long m_warmUpFrames;
};

} // namespace audio
