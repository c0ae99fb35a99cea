#!/usr/bin/env python3
"""Checks a recording of a tone that was played, paused and resumed: sound at the tone's pitch (and,
when given, level), then a silence of about the pause, then sound again.

Usage: check_tone.py RAW RATE FREQUENCY NAME [LEVEL_DBFS]   (RAW: mono signed 16-bit little-endian)

The sound passes through Wine and a sound server on a shared machine, where a starved stream has short
gaps now and then: silences shorter than the pause are counted as dropouts, not taken for it, and pitch
and level are measured only in windows whose neighbours hold sound too.
"""
import array
import math
import sys

WINDOW_MS = 50
SOUND_DB = -40.0          # a window above this holds sound
PAUSE_MIN_MS = 1000       # the pause is 1500 ms; the sound server's buffering may shorten what we see
LEVEL_TOLERANCE_DB = 3.0
PITCH_TOLERANCE = 0.02


def main():
    path, rate, frequency, name = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    expected_db = float(sys.argv[5]) if len(sys.argv) > 5 else None
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    n = rate * WINDOW_MS // 1000
    windows = [samples[i:i + n] for i in range(0, len(samples) - n + 1, n)]

    def level(w):
        rms = math.sqrt(sum(x * x for x in w) / len(w)) / 32768.0 if w else 0.0
        return 20 * math.log10(rms) if rms > 0 else -200.0

    loud = [level(w) > SOUND_DB for w in windows]
    runs = []  # [is sound, windows, first window]
    for index, flag in enumerate(loud):
        if runs and runs[-1][0] == flag:
            runs[-1][1] += 1
        else:
            runs.append([flag, 1, index])
    while runs and not runs[0][0]:
        runs.pop(0)
    while runs and not runs[-1][0]:
        runs.pop()
    pauses = [r for r in runs if not r[0] and r[1] * WINDOW_MS >= PAUSE_MIN_MS]
    dropouts = sum(1 for flag, _, _ in runs if not flag) - len(pauses)
    shape = " ".join(("sound" if f else "silence") + f" {c * WINDOW_MS} ms" for f, c, _ in runs)

    failures = []
    if len(pauses) != 1:
        failures.append(f"expected sound, a pause of at least {PAUSE_MIN_MS} ms, sound; got: {shape or 'silence'}")
    else:
        # The sound before the pause, in windows that are away from any gap.
        steady = [i for i in range(1, pauses[0][2] - 1) if loud[i - 1] and loud[i] and loud[i + 1]]
        if len(steady) * WINDOW_MS < 100:
            failures.append(f"no steady sound to measure before the pause: {shape}")
    if not failures:
        # The distance between upward zero crossings, averaged over the middle half of them in size.
        periods = []
        for i in steady:
            w = windows[i]
            ups = [k for k in range(1, len(w)) if w[k - 1] < 0 <= w[k]]
            periods += [b - a for a, b in zip(ups, ups[1:])]
        periods.sort()
        typical = periods[len(periods) // 4: 3 * len(periods) // 4 + 1]
        pitch = rate * len(typical) / sum(typical) if typical else 0.0
        db = level([x for i in steady for x in windows[i]])
        if abs(pitch - frequency) > frequency * PITCH_TOLERANCE:
            failures.append(f"pitch {pitch:.1f} Hz, expected {frequency}")
        if expected_db is not None and abs(db - expected_db) > LEVEL_TOLERANCE_DB:
            failures.append(f"level {db:.1f} dBFS, expected {expected_db} +- {LEVEL_TOLERANCE_DB}")
        print(f"{name}: {shape}; level {db:.1f} dBFS, pitch {pitch:.1f} Hz, {dropouts} dropouts")
    for failure in failures:
        print(f"FAIL {name}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
