#!/usr/bin/env python3
"""Checks a recording of a tone that was played, paused and resumed: it must hold sound at the tone's
pitch and level, then a silence of about the pause, then sound again. Short gaps (the sound stream run
dry on a loaded machine) are counted as dropouts, not taken for the pause.

Usage: check_recording.py RAW RATE FREQUENCY NAME   (RAW: mono signed 16-bit little-endian)
"""
import array
import math
import sys

WINDOW_MS = 50
SOUND_DB = -40.0          # a window above this holds sound
PAUSE_MIN_MS = 1000       # the pause is 1500 ms; the sound server's buffering may shorten what we see
EXPECTED_DB = -9.0        # a sine at -6 dBFS peak has an RMS of -9 dBFS
LEVEL_TOLERANCE_DB = 3.0
PITCH_TOLERANCE = 0.02


def main():
    path, rate, frequency, name = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    n = rate * WINDOW_MS // 1000
    windows = [samples[i:i + n] for i in range(0, len(samples) - n + 1, n)]

    def level(w):
        rms = math.sqrt(sum(x * x for x in w) / len(w)) / 32768.0
        return 20 * math.log10(rms) if rms > 0 else -200.0

    loud = [level(w) > SOUND_DB for w in windows]
    # Runs of sound and silence, in windows.
    runs = []  # [is sound, length, first window]
    for index, flag in enumerate(loud):
        if runs and runs[-1][0] == flag:
            runs[-1][1] += 1
        else:
            runs.append([flag, 1, index])
    while runs and not runs[0][0]:
        runs.pop(0)
    while runs and not runs[-1][0]:
        runs.pop()
    shape = " ".join(("sound" if f else "silence") + f" {c * WINDOW_MS} ms" for f, c, _ in runs)
    # A loaded machine makes Wine's sound stream run dry now and then (short gaps); those are not the
    # pause. Sound before the pause is measured in its longest unbroken stretch.
    pauses = [i for i, (flag, count, _) in enumerate(runs) if not flag and count * WINDOW_MS >= PAUSE_MIN_MS]
    dropouts = sum(1 for flag, count, _ in runs if not flag and count * WINDOW_MS < PAUSE_MIN_MS)
    failures = []
    if len(pauses) != 1:
        failures.append(f"expected sound, a pause of at least {PAUSE_MIN_MS} ms, sound; got: {shape or 'silence'}")
    else:
        longest = max((r for r in runs[:pauses[0]] if r[0]), key=lambda r: r[1])
        first = [x for w in windows[longest[2]:longest[2] + longest[1]] for x in w]
        # The middle of it, away from its edges.
        middle = first[len(first) // 4: 3 * len(first) // 4]
    if not failures and len(middle) < rate // 10:
        failures.append(f"no stretch of sound long enough to measure before the pause: {shape}")
    if not failures:
        db = level(middle)
        # The distance between upward zero crossings, averaged over the middle half of them in size: a
        # gap of a few milliseconds that a window does not show as silence moves only a few of them.
        ups = [i for i in range(1, len(middle)) if middle[i - 1] < 0 <= middle[i]]
        periods = sorted(b - a for a, b in zip(ups, ups[1:]))
        typical = periods[len(periods) // 4: 3 * len(periods) // 4 + 1]
        pitch = rate * len(typical) / sum(typical) if typical else 0.0
        if abs(db - EXPECTED_DB) > LEVEL_TOLERANCE_DB:
            failures.append(f"level {db:.1f} dBFS, expected {EXPECTED_DB} +- {LEVEL_TOLERANCE_DB}")
        if abs(pitch - frequency) > frequency * PITCH_TOLERANCE:
            failures.append(f"pitch {pitch:.1f} Hz, expected {frequency}")
        print(f"{name}: {shape}; level {db:.1f} dBFS, pitch {pitch:.1f} Hz, {dropouts} dropouts")
    for failure in failures:
        print(f"FAIL {name}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
