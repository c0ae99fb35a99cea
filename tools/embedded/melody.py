"""The tune as music: the keyboard's keys, the melody and its harmony, shared by the tune and the score."""

# The keyboard: which computer key sounds which MIDI note. Built the way the program builds its
# keys: for every white key the black key to its right (if any) is made first and takes the next
# note number, so the black key "A" sounds 48 and the white key "Z" 49.

WHITE_TAGS = "ZXCVBNMSDFGHJKERTYUIO"
BLACK_TAGS = "AQW1234567890PL"
BLACK_KEY_FLAGS = [1, 1, 1, 0, 1, 1, 0] * 3


def key_for_note():
    keys = {}
    note, black = 48, 0
    for k in range(21):
        if BLACK_KEY_FLAGS[k]:
            keys[note] = BLACK_TAGS[black]
            black += 1
            note += 1
        keys[note] = WHITE_TAGS[k]
        note += 1
    assert note == 84 and black == 15
    return keys


KEYS = key_for_note()

# ---------------------------------------------------------------------------------------------
# The melody: the theme of the last movement of L. van Beethoven's Ninth Symphony (1824), the
# "Ode to Joy" (欢乐颂), public domain. Each note is (scale degree, octave shift, length in
# quarter notes); every bar holds four quarters.
#
# The tune is in C-sharp major with degree 1 = MIDI 61. On this keyboard the white keys happen to
# sound C#, D#, F, F#, G#, A#, B, so degrees 1 to 6 of C-sharp major lie exactly under the white
# keys whose numbered labels show those digits: a player reads a digit in the score and presses the
# white key marked with it. The melody uses only degrees 1 to 5 (61 to 68, and 56 for the low 5).

TONIC = 61
KEY_NAME = "1=♯C"
DEGREE_SEMITONES = {1: 0, 2: 2, 3: 4, 4: 5, 5: 7, 6: 9, 7: 11}

A1 = [(3, 0, 1), (3, 0, 1), (4, 0, 1), (5, 0, 1)]
A2 = [(5, 0, 1), (4, 0, 1), (3, 0, 1), (2, 0, 1)]
A3 = [(1, 0, 1), (1, 0, 1), (2, 0, 1), (3, 0, 1)]
A4_OPEN = [(3, 0, 1.5), (2, 0, 0.5), (2, 0, 2)]
A4_CLOSED = [(2, 0, 1.5), (1, 0, 0.5), (1, 0, 2)]
B1 = [(2, 0, 1), (2, 0, 1), (3, 0, 1), (1, 0, 1)]
B2 = [(2, 0, 1), (3, 0, 0.5), (4, 0, 0.5), (3, 0, 1), (1, 0, 1)]
B3 = [(2, 0, 1), (3, 0, 0.5), (4, 0, 0.5), (3, 0, 1), (2, 0, 1)]
B4 = [(1, 0, 1), (2, 0, 1), (5, -1, 2)]

MELODY = [A1, A2, A3, A4_OPEN,
          A1, A2, A3, A4_CLOSED,
          B1, B2, B3, B4,
          A1, A2, A3, A4_CLOSED]

# Harmony, two chords a bar: (root in semitones above the tonic, chord intervals). The chord
# changes on the half bar so that the melody's strong beats are chord tones: the 4 of bar 1 falls
# on IV, the 5 4 of bar 2 on V7, and the phrase before the return runs vi, II7, V.
I, IV, VI = (0, (0, 4, 7)), (5, (0, 4, 7)), (9, (0, 3, 7))
V, V7, II7 = (7, (0, 4, 7)), (7, (0, 4, 7, 10)), (2, (0, 4, 7, 10))
HARMONY = [[I, IV], [V7, I], [I, V], [I, V],
           [I, IV], [V7, I], [I, V], [V, I],
           [V, I], [V7, I], [V7, VI], [II7, V],
           [I, IV], [V7, I], [I, V], [V, I]]
INTRO = [[I, I], [IV, IV], [I, I], [V7, V7]]
VERSES = 3


def melody_note(degree, octave):
    return TONIC + DEGREE_SEMITONES[degree] + 12 * octave


for bar in MELODY:
    assert sum(length for _, _, length in bar) == 4
    for degree, octave, _ in bar:
        assert 48 <= melody_note(degree, octave) <= 83
