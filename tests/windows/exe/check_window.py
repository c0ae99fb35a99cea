#!/usr/bin/env python3
"""Checks a screenshot of the piano's window against the form's geometry.

Usage: check_window.py SHOT.ppm WINDOW_X WINDOW_Y MODE
MODE "start" [SCALE]: the background and the 36 keys at their places, unpressed; with SCALE (the
window's DPI over 96), at the places the form's multiplied by it.
MODE "texts" REF.ppm REF_X REF_Y SCALE: the texts of the keys, of the numbered notation under them and
of the two load buttons lie where SCALE times their places in REF (the same window at 96 DPI) says: the
box around each one's ink, within 3 pixels.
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


def client_origin(shot, wx, wy, scale=1.0):
    """The client area's top-left: the first background pixel inward from the frame, on a row and a
    column where the client area starts with background (left of the list box, above the score)."""
    y_probe = wy + round(400 * scale)
    x = next(x for x in range(wx, wx + 60) if shot.at(x, y_probe) == BACKGROUND)
    y = next(y for y in range(wy, wy + 90) if shot.at(x + round(172 * scale), y) == BACKGROUND)
    return x, y


def text_boxes():
    """(name, region in form units, what counts as ink) of the texts that the checks at other scales
    compare: each key's letter, the numbered notation under the white keys, the two load buttons."""
    light = lambda c: sum(c) > 3 * 160
    regions = []
    for name, left, width, height in keys():
        if width == BLACK_WIDTH:
            regions.append((f"{name} letter", (left + 2, KEY_TOP + 2, width - 4, height - 4), light))
        else:
            # Below the black keys, inside the border.
            regions.append((f"{name} letter", (left + 2, KEY_TOP + BLACK_HEIGHT + 2, width - 4, height - BLACK_HEIGHT - 4),
                            lambda c: c != WHITE))
            regions.append((f"{name} notation", (left + 2, KEY_TOP + WHITE_HEIGHT + 1, 20, 30), lambda c: c != BACKGROUND))
    for name, top in (("load score button", 496), ("load accompaniment button", 528)):
        regions.append((name, (8 + 6, top + 5, 160 - 12, 24 - 10), lambda c: sum(c) < 3 * 200))
    return regions


def ink_box(shot, cx, cy, region, is_ink, scale):
    """The smallest box (left, top, right, bottom), in the shot's pixels from the client origin, around
    the ink inside `region` (form units times `scale`); None for none."""
    left, top, width, height = (round(v * scale) for v in region)
    xs, ys = [], []
    for y in range(top, top + round(region[3] * scale)):
        for x in range(left, left + round(region[2] * scale)):
            if is_ink(shot.at(cx + x, cy + y)):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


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
    scale = float(sys.argv[5]) if mode == "start" and len(sys.argv) > 5 else 1.0
    cx, cy = client_origin(shot, wx, wy, scale)
    if mode not in ("centre", "bar"):
        print(f"client area at {cx - wx},{cy - wy} inside the window")
    at = lambda x, y: shot.at(cx + round(x * scale), cy + round(y * scale))

    if mode == "texts":
        reference = Shot(sys.argv[5])
        rx, ry = client_origin(reference, int(sys.argv[6]), int(sys.argv[7]))
        factor = float(sys.argv[8])
        cx, cy = client_origin(shot, wx, wy, factor)
        for name, region, is_ink in text_boxes():
            ref = ink_box(reference, rx, ry, region, is_ink, 1.0)
            got = ink_box(shot, cx, cy, region, is_ink, factor)
            want = tuple(round(v * factor) for v in ref) if ref else None
            close = got is not None and want is not None and all(abs(g - w) <= 3 for g, w in zip(got, want))
            expect(f"{name} text at {factor} x its place {ref}", got if not close else want, want)
    elif mode == "start":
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
