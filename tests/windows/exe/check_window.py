#!/usr/bin/env python3
"""Checks a screenshot of the piano's window against the form's geometry.

Usage: check_window.py SHOT.ppm WINDOW_X WINDOW_Y MODE
MODE "start": the background and the 36 keys at their places, unpressed.
MODE "held": white key 1 (Z) shows its gradient, its neighbour stays flat.
MODE "bar": prints the width of the progress bar's fill, in pixels.
MODE "centre": prints the colour at the picture box's centre as "r,g,b".
MODE "picture" LEFT RIGHT: the picture box shows a picture whose left half is colour LEFT ("r,g,b") and
whose right half is RIGHT, stretched over the whole box.
Prints what it found; exits 1 on a failed check.
"""
import sys

BACKGROUND = (0, 136, 255)
WHITE, BLACK_KEY, BORDER = (255, 255, 255), (96, 96, 96), (0, 0, 0)
# The form's keys: white key k at 152 + 24k (24 x 96), black key at 166 + 24k (20 x 48) for each step
# whose flag is set, all at top 528, in client coordinates.
WHITE_LEFT, WHITE_WIDTH, KEY_TOP, WHITE_HEIGHT = 152, 24, 528, 96
BLACK_LEFT, BLACK_WIDTH, BLACK_HEIGHT = 166, 20, 48
BLACK_FLAGS = [1, 1, 1, 0, 1, 1, 0] * 3
PICTURE = (176, 8, 504, 512)   # the score's picture box
BAR = (8, 560, 160, 16)        # the progress bar's frame; the fill lies at its top left corner
BAR_BACKGROUND = (0, 0, 128)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and int(fields[3]) == 255, "not an 8-bit PPM"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


class Shot:
    def __init__(self, path):
        self.width, self.height, self.pixels = read_ppm(path)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])


failures = []


def expect(what, got, want):
    ok = got == want
    print(("ok   " if ok else "FAIL ") + f"{what}: {got}" + ("" if ok else f", expected {want}"))
    if not ok:
        failures.append(what)


def client_origin(shot, wx, wy):
    """The client area's top-left: the first background pixel inward from the frame, on a row and a
    column where the client area starts with background (left of the list box, above the score)."""
    y_probe = wy + 400
    x = next(x for x in range(wx, wx + 40) if shot.at(x, y_probe) == BACKGROUND)
    y = next(y for y in range(wy, wy + 60) if shot.at(x + 172, y) == BACKGROUND)
    return x, y


def keys():
    """(name, left, width, height) of the 36 keys in the order they are made."""
    made, black = [], 0
    for k in range(1, 22):
        if BLACK_FLAGS[k - 1]:
            black += 1
            made.append((f"black key {black}", BLACK_LEFT + 24 * k, BLACK_WIDTH, BLACK_HEIGHT))
        made.append((f"white key {k}", WHITE_LEFT + 24 * k, WHITE_WIDTH, WHITE_HEIGHT))
    return made


def main():
    shot = Shot(sys.argv[1])
    wx, wy, mode = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    cx, cy = client_origin(shot, wx, wy)
    if mode not in ("centre", "bar"):
        print(f"client area at {cx - wx},{cy - wy} inside the window")
    at = lambda x, y: shot.at(cx + x, cy + y)

    if mode == "start":
        for point in [(2, 2), (4, 100), (4, 300), (172, 100), (172, 300)]:
            expect(f"background at {point}", at(*point), BACKGROUND)
        made = keys()
        expect("number of keys", len(made), 36)
        for name, left, width, height in made:
            # Clear of the captions: white keys between the black keys' bottom and their letter,
            # black keys above their letter.
            y = KEY_TOP + (60 if width == WHITE_WIDTH else 12)
            x = left + width // 2 if width == BLACK_WIDTH else left + 4
            expect(f"{name} face", at(x, y), WHITE if width == WHITE_WIDTH else BLACK_KEY)
            expect(f"{name} left border", at(left, y), BORDER)
    elif mode == "held":
        x = WHITE_LEFT + 24 + 4
        top, middle, bottom = at(x, KEY_TOP + 2), at(x, KEY_TOP + 48), at(x, KEY_TOP + WHITE_HEIGHT - 3)
        print(f"held key Z rows: top {top}, middle {middle}, bottom {bottom}")
        grey = lambda c: c[0] == c[1] == c[2] and c[0] < 255
        expect("held key is grey at the top", grey(top), True)
        expect("held key darkens downward", top[0] > bottom[0], True)
        expect("held key's gradient is not flat", len({top, middle, bottom}) > 1, True)
        expect("neighbour X stays white", at(WHITE_LEFT + 48 + 4, KEY_TOP + 60), WHITE)
    elif mode == "bar":
        y = BAR[1] + BAR[3] // 2
        # Inside the frame's 2-pixel outline.
        print(sum(1 for x in range(BAR[0] + 2, BAR[0] + BAR[2] - 2) if at(x, y) != BAR_BACKGROUND))
    elif mode == "centre":
        print(",".join(str(v) for v in at(PICTURE[0] + PICTURE[2] // 2, PICTURE[1] + PICTURE[3] // 2)))
    elif mode == "picture":
        left, right = (tuple(int(v) for v in c.split(",")) for c in sys.argv[5:7])
        near = lambda got, want: all(abs(g - w) <= 12 for g, w in zip(got, want))
        # Clear of the halves' meeting line, where stretching blends them; corners included.
        for x, want in [(PICTURE[0] + 2, left), (PICTURE[0] + 120, left), (PICTURE[0] + PICTURE[2] - 3, right),
                        (PICTURE[0] + 380, right)]:
            for y in (PICTURE[1] + 2, PICTURE[1] + PICTURE[3] // 2, PICTURE[1] + PICTURE[3] - 3):
                got = at(x, y)
                expect(f"picture at {x},{y} (within 12 per channel)", want if near(got, want) else got, want)
    else:
        sys.exit(f"unknown mode {mode}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
