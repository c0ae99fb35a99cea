"""tune.mid: the accompaniment composed from the melody and its harmony, a Standard MIDI File of
format 1 with a conductor track and one track for each part."""

import struct

from embedded.melody import HARMONY, INTRO, IV, MELODY, TONIC, V7, VERSES, melody_note
from embedded.midi_file import meta, track_chunk

PPQ = 480
BAR = 4 * PPQ
TEMPO_BPM = 104


class Channel:
    def __init__(self, channel, program, volume, pan, reverb=40, chorus=0):
        self.channel = channel
        self.events = [(0, 1, bytes([0xB0 | channel, 7, volume])),
                       (0, 1, bytes([0xB0 | channel, 10, pan])),
                       (0, 1, bytes([0xB0 | channel, 91, reverb])),
                       (0, 1, bytes([0xB0 | channel, 93, chorus])),
                       (0, 2, bytes([0xC0 | channel, program]))]

    def program(self, tick, program):
        self.events.append((tick, 2, bytes([0xC0 | self.channel, program])))

    def note(self, tick, length, pitch, velocity):
        assert 0 <= pitch < 128 and 0 < velocity < 128 and length > 0
        self.events.append((tick, 3, bytes([0x90 | self.channel, pitch, velocity])))
        self.events.append((tick + length, 0, bytes([0x90 | self.channel, pitch, 0])))


def chord_in_range(root, intervals, low):
    """The chord's notes, each moved by octaves into low .. low + 11, sorted."""
    notes = []
    for interval in intervals:
        pitch = TONIC + root + interval
        while pitch >= low + 12:
            pitch -= 12
        while pitch < low:
            pitch += 12
        notes.append(pitch)
    return sorted(notes)


def make_tune():
    # The first channel is left alone: the piano's own notes go out on it, and where the
    # accompaniment shares a synthesizer with the keyboard its program changes would otherwise
    # change the instrument the player chose.
    melody = Channel(1, 73, 112, 64, reverb=50)   # flute
    guitar = Channel(2, 24, 92, 44, reverb=40)    # nylon-string guitar
    bass = Channel(3, 32, 100, 64, reverb=20)     # acoustic bass
    strings = Channel(4, 48, 70, 84, reverb=70)   # string ensemble

    def accompany(start_bar, chords, with_strings):
        for b, halves in enumerate(chords):
            for h, (root, intervals) in enumerate(halves):
                tick = (start_bar + b) * BAR + h * 2 * PPQ
                root_pitch = chord_in_range(root, (0,), 47)[0]
                third = chord_in_range(root, intervals[1:2], root_pitch + 12)[0]
                fifth = chord_in_range(root, intervals[2:3], root_pitch + 1)[0]
                for i, pitch in enumerate([root_pitch, fifth, third, fifth]):
                    guitar.note(tick + i * PPQ // 2, PPQ // 2 - 20, pitch, 66 if i == 0 else 54)
                bass_pitch = chord_in_range(root, (0,), 36)[0]
                bass.note(tick, 2 * PPQ - 40, bass_pitch, 88 if h == 0 else 76)
                if with_strings:
                    for pitch in chord_in_range(root, intervals, 53):
                        strings.note(tick, 2 * PPQ - 10, pitch, 48)

    bar = 0
    accompany(bar, INTRO, with_strings=False)
    bar += len(INTRO)
    verse_programs = [73, 71, 73]     # flute, clarinet, flute
    for verse in range(VERSES):
        melody.program(bar * BAR, verse_programs[verse])
        for b, notes in enumerate(MELODY):
            tick = (bar + b) * BAR
            for degree, octave, length in notes:
                ticks = int(length * PPQ)
                accent = tick % BAR == 0
                melody.note(tick, ticks - 30, melody_note(degree, octave), 100 if accent else 88)
                tick += ticks
        accompany(bar, HARMONY, with_strings=verse > 0)
        bar += len(MELODY)

    # Ending: IV and V7, then the tonic held while the tempo broadens.
    accompany(bar, [[IV, V7]], with_strings=True)
    end = (bar + 1) * BAR
    final = chord_in_range(0, (0, 4, 7), 53)
    for pitch in final:
        strings.note(end, 3 * PPQ, pitch, 56)
    for i, pitch in enumerate(chord_in_range(0, (0, 4, 7), 49) + [TONIC]):
        guitar.note(end + i * PPQ // 4, 3 * PPQ - i * PPQ // 4, pitch, 62)
    bass.note(end, 3 * PPQ, chord_in_range(0, (0,), 36)[0], 90)
    melody.note(end, 3 * PPQ, TONIC, 84)
    total_bars = bar + 2

    conductor = [(0, 0, meta(0x03, b"Ode to Joy")),
                 (0, 0, meta(0x01, b"Melody: L. van Beethoven, Symphony No. 9 (1824), public domain. "
                                   b"Arrangement made for this program.")),
                 (0, 0, meta(0x58, bytes([4, 2, 24, 8]))),
                 (0, 0, meta(0x59, bytes([7, 0]))),
                 (0, 0, meta(0x51, struct.pack(">I", 60_000_000 // TEMPO_BPM)[1:]))]
    # Broaden over the last two bars.
    for beat in range(8):
        bpm = TEMPO_BPM - 4 * (beat + 1)
        conductor.append(((total_bars - 2) * BAR + beat * PPQ, 1,
                          meta(0x51, struct.pack(">I", 60_000_000 // bpm)[1:])))

    # Every track ends together, one beat after the last note, so the final chord can ring out.
    end_tick = end + 4 * PPQ
    tracks = [track_chunk(conductor, end_tick)]
    for ch in (melody, guitar, bass, strings):
        tracks.append(track_chunk(ch.events, end_tick))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    return header + b"".join(tracks)
