"""score.gif: the melody in numbered notation with the computer key under every note, drawn by
ImageMagick's `convert` with the WenQuanYi Micro Hei font and written as a two-colour GIF89a by
embedded.gif."""

import subprocess

from embedded.gif import make_gif
from embedded.melody import KEY_NAME, KEYS, MELODY, melody_note

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

SCORE_W, SCORE_H = 558, 656
PAPER = (255, 253, 242)
INK = (20, 24, 56)


def mvg_text(x, y, size, text, anchor="middle", bold=0.0):
    """Text at baseline y; `bold` outlines the glyphs so that thin strokes of small text keep at
    least two pixels and survive the picture box's stretching."""
    text = text.replace("\\", "\\\\").replace("'", "\\'")
    outline = f"stroke rgb(0,0,0)\nstroke-width {bold}\n" if bold else ""
    return (f"{outline}font-size {size}\ntext-anchor {anchor}\ntext {x:.1f},{y:.1f} '{text}'\n"
            + ("stroke none\n" if bold else ""))


def mvg_rect(x0, y0, x1, y1):
    return f"rectangle {x0:.1f},{y0:.1f} {x1:.1f},{y1:.1f}\n"


def mvg_dot(x, y, r):
    return f"circle {x:.1f},{y:.1f} {x + r:.1f},{y:.1f}\n"


def bar_elements(bar):
    """The drawn elements of one bar: (kind, slot weight, note, beat); eighths sit closer than
    quarters, and `beat` groups eighths that share an underline."""
    elements = []
    time = 0.0
    for note in bar:
        length = note[2]
        if length == 0.5:
            elements.append(("eighth", 0.8, note, int(time)))
        else:
            elements.append(("quarter", 1.0, note, None))
        if length == 1.5:
            elements.append(("dot", 0.55, None, None))
        elif length == 2:
            elements.append(("dash", 1.0, None, None))
        time += length
    return elements


def score_mvg():
    out = [f"font '{FONT}'\nfill rgb(0,0,0)\nstroke none\n"]
    cx = SCORE_W / 2
    out.append(mvg_text(cx, 50, 42, "欢 乐 颂"))
    out.append(mvg_text(26, 90, 20, f"{KEY_NAME}  4/4", "start", bold=0.6))
    out.append(mvg_text(SCORE_W - 26, 90, 20, "贝多芬 曲", "end", bold=0.4))
    out.append(mvg_text(cx, 122, 20, "前奏四小节后进入，旋律共奏三遍", bold=0.4))
    out.append(mvg_rect(26, 134, SCORE_W - 26, 136))

    margin = 24
    bars_per_line = 4
    bar_pad = 14                                   # around the notes of a bar, beside its bar line
    first_line = 190
    line_gap = 108
    digit_size = 30
    key_size = 17

    for line in range(len(MELODY) // bars_per_line):
        base = first_line + line * line_gap       # digit baseline
        bars = [bar_elements(b) for b in MELODY[line * bars_per_line:(line + 1) * bars_per_line]]
        # One slot unit per line, so a bar with eighth notes gets more room than one without.
        unit = (SCORE_W - 2 * margin - bars_per_line * bar_pad) / sum(e[1] for b in bars for e in b)
        x = margin
        for col, elements in enumerate(bars):
            x += bar_pad - 6
            beams = {}                             # beat -> (left, right) of its underline
            for kind, w, note, beat in elements:
                mid = x + w * unit / 2
                if kind == "dash":
                    out.append(mvg_rect(mid - 7, base - 12, mid + 7, base - 9.5))
                elif kind == "dot":
                    out.append(mvg_dot(mid - 4, base - 10.5, 2.6))
                else:
                    degree, octave, _ = note
                    out.append(mvg_text(mid, base, digit_size, str(degree)))
                    below = base + 7
                    if kind == "eighth":
                        left, right = beams.get(beat, (x + 1, 0))
                        beams[beat] = (left, x + w * unit - 1)
                        below = base + 11
                    if octave > 0:
                        out.append(mvg_dot(mid, base - 29, 2.6))
                    elif octave < 0:
                        out.append(mvg_dot(mid, below + 4, 2.6))
                    key = KEYS[melody_note(degree, octave)]
                    ky = base + 41
                    box_w = min(21, w * unit - 4)
                    out.append(f"fill none\nstroke rgb(0,0,0)\nstroke-width 2\n"
                               f"roundrectangle {mid - box_w / 2:.1f},{ky - 18:.1f} "
                               f"{mid + box_w / 2:.1f},{ky + 5:.1f} 3,3\n"
                               f"fill rgb(0,0,0)\nstroke none\n")
                    out.append(mvg_text(mid, ky, key_size, key, bold=1.0))
                x += w * unit
            for left, right in beams.values():
                out.append(mvg_rect(left, base + 5, right, base + 7))
            x += 6
            # Bar line; the last bar of the piece ends with a double bar. Every line is at least two
            # pixels thick so that none drops out when the picture box shrinks the picture.
            top, bottom = base - 30, base + 8
            if line * bars_per_line + col == len(MELODY) - 1:
                out.append(mvg_rect(x - 9.5, top, x - 7.5, bottom))
                out.append(mvg_rect(x - 4, top, x, bottom))
            else:
                out.append(mvg_rect(x - 1, top, x + 1, bottom))

    foot = first_line + 3 * line_gap + 66
    out.append(mvg_rect(26, foot, SCORE_W - 26, foot + 2))
    out.append(mvg_text(cx, foot + 29, 20, "方框里是弹这个音的电脑按键，", bold=0.4))
    out.append(mvg_text(cx, foot + 57, 20, "它们都是白键，与琴键下方的简谱数字相同", bold=0.4))
    return "".join(out)


def render_score_pixels():
    """Rows of 0 (paper) and 1 (ink), drawn by ImageMagick and cut at half grey."""
    cmd = ["convert", "-size", f"{SCORE_W}x{SCORE_H}", "xc:white", "-draw", score_mvg(),
           "-colorspace", "gray", "-depth", "8", "pgm:-"]
    rows = read_pgm(subprocess.run(cmd, check=True, capture_output=True).stdout)
    assert len(rows) == SCORE_H and len(rows[0]) == SCORE_W
    return rows


def read_pgm(pgm):
    """Rows of 0 (light) and 1 (dark) from a binary 8-bit PGM, cut at half grey."""
    fields, pos = [], 0
    while len(fields) < 4:                         # magic, width, height, maxval
        while pgm[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not pgm[pos:pos + 1].isspace():
            pos += 1
        fields.append(pgm[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    assert fields[0] == b"P5" and int(fields[3]) == 255
    raster = pgm[pos:pos + width * height]
    assert len(raster) == width * height
    return [[1 if raster[y * width + x] < 128 else 0 for x in range(width)] for y in range(height)]


def make_score():
    rows = render_score_pixels()
    gif = make_gif(rows, [PAPER, INK])
    # Our LZW encoder is checked against ImageMagick's own GIF decoder on every build.
    pgm = subprocess.run(["convert", "gif:-", "-colorspace", "gray", "-depth", "8", "pgm:-"],
                         input=gif, check=True, capture_output=True).stdout
    assert read_pgm(pgm) == rows, "GIF does not decode to the drawn pixels"
    return gif
