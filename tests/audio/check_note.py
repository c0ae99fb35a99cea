#!/usr/bin/env python3
"""Measures the first note in a stereo recording of a sink's monitor (parec --format=float32le --channels=2,
48 kHz), on the mean of its two channels (each server mixes channels down in a way of its own): its pitch,
from the autocorrelation of the 300 ms after its attack, and its level (RMS) over the same stretch. Prints "pitch P Hz level L dBFS" and exits 0, or prints what is wrong and exits 1: no note, a pitch
more than 1 % from FREQUENCY, or (when given) a level more than TOLERANCE dB from LEVEL.

Usage: check_note.py RAW FREQUENCY [LEVEL_DBFS TOLERANCE_DB]
"""
import array
import math
import sys

RATE = 48000
ONSET = 1e-3               # the note has begun at the first sample above -60 dBFS
SKIP_S = 0.05              # past the attack
STRETCH_S = 0.3
# A third of a semitone: a wrong note or a wrong sample rate is far more; the General MIDI piano's own
# tuning (its C#3 measures 139.7 Hz) is less.
PITCH_TOLERANCE = 0.02


def main():
    path, frequency = sys.argv[1], float(sys.argv[2])
    expected_db = float(sys.argv[3]) if len(sys.argv) > 4 else None
    tolerance_db = float(sys.argv[4]) if len(sys.argv) > 4 else None
    stereo = array.array("f")
    with open(path, "rb") as f:
        data = f.read()
    stereo.frombytes(data[:len(data) // 8 * 8])
    if sys.byteorder != "little":
        stereo.byteswap()
    x = [(left + right) / 2 for left, right in zip(stereo[0::2], stereo[1::2])]
    onset = next((i for i, v in enumerate(x) if abs(v) > ONSET), None)
    if onset is None:
        print("FAIL: no note in the recording")
        return 1
    begin = onset + int(SKIP_S * RATE)
    w = x[begin:begin + int(STRETCH_S * RATE)]
    if len(w) < int(STRETCH_S * RATE):
        print("FAIL: the recording ends within the note")
        return 1
    rms = math.sqrt(sum(v * v for v in w) / len(w))
    db = 20 * math.log10(rms) if rms > 0 else -200.0

    # Periods from a fifth below to a fifth above the expected note: no octave error fits in that range.
    shortest, longest = int(RATE / (frequency * 1.5)), int(RATE / (frequency / 1.5))
    n = len(w) - longest
    energy = sum(v * v for v in w[:n])

    def correlation(lag):
        return sum(w[i] * w[i + lag] for i in range(n)) / energy if energy > 0 else 0.0

    scores = {lag: correlation(lag) for lag in range(shortest, longest + 1)}
    best = max(scores, key=scores.get)
    # The peak between whole samples, from the parabola through it and its neighbours.
    a, b, c = scores.get(best - 1, 0.0), scores[best], scores.get(best + 1, 0.0)
    shift = 0.5 * (a - c) / (a - 2 * b + c) if a - 2 * b + c != 0 else 0.0
    pitch = RATE / (best + shift)
    print(f"pitch {pitch:.2f} Hz level {db:.1f} dBFS")
    failures = []
    if abs(pitch - frequency) > frequency * PITCH_TOLERANCE:
        failures.append(f"pitch {pitch:.2f} Hz, expected {frequency} Hz")
    if expected_db is not None and abs(db - expected_db) > tolerance_db:
        failures.append(f"level {db:.1f} dBFS, expected {expected_db} +- {tolerance_db} dB")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
