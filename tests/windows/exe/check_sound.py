#!/usr/bin/env python3
"""Checks a recording of piano.exe playing a tone, pausing it and resuming it: sound at the tone's
pitch, then a silence of about the pause, then sound again.

Usage: check_sound.py RAW RATE FREQUENCY   (RAW: mono signed 16-bit little-endian)

The program's sound passes through Wine and a sound server on a shared machine, where a starved stream
has short gaps now and then: the pitch is the median over 50 ms windows that hold sound throughout, so
that a gap changes a few windows and not the result, and gaps shorter than the pause are not the pause.
"""
import array
import math
import statistics
import sys

WINDOW_MS = 50
SOUND_DB = -40.0
PAUSE_MIN_MS = 1000      # the pause lasts 1500 ms
GAP_MAX_MS = 300         # a silence shorter than this inside the sound is a gap, not the pause
PITCH_TOLERANCE = 0.05   # a window's zero crossings give the pitch within 10 Hz


def main():
    path, rate, frequency = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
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
    runs = []  # [is sound, windows]
    for flag in loud:
        if runs and runs[-1][0] == flag:
            runs[-1][1] += 1
        else:
            runs.append([flag, 1])
    # Gaps inside the sound join it.
    merged = []
    for flag, length in runs:
        if merged and not flag and length * WINDOW_MS < GAP_MAX_MS and merged[-1][0]:
            merged[-1][1] += length
        elif merged and merged[-1][0] == flag:
            merged[-1][1] += length
        else:
            merged.append([flag, length])
    while merged and not merged[0][0]:
        merged.pop(0)
    while merged and not merged[-1][0]:
        merged.pop()
    shape = " ".join(f"{'sound' if f else 'silence'} {l * WINDOW_MS} ms" for f, l in merged)

    def pitch(w):
        crossings = sum(1 for a, b in zip(w, w[1:]) if (a < 0) != (b < 0))
        return crossings / 2 / (len(w) / rate)

    inside = [pitch(windows[i]) for i in range(1, len(windows) - 1) if loud[i - 1] and loud[i] and loud[i + 1]]
    heard = statistics.median(inside) if inside else 0.0
    print(f"recorded: {shape}; pitch {heard:.1f} Hz")

    ok = True
    if len(merged) != 3 or merged[1][1] * WINDOW_MS < PAUSE_MIN_MS:
        print(f"FAIL: expected sound, a pause of at least {PAUSE_MIN_MS} ms, sound")
        ok = False
    if abs(heard - frequency) > frequency * PITCH_TOLERANCE:
        print(f"FAIL: pitch {heard:.1f} Hz, expected {frequency:.1f}")
        ok = False
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
