"""icon.ico: the window icon, one 48 x 48 image, 32-bit BGRA with an AND mask, drawn here with 4 x 4
supersampling; the desktop's larger icons are drawn from the same drawing (tools/make-icons.py)."""

import struct

ICON_SIZE = 48
BLUE = (0, 136, 255)


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_ellipse(x, y, cx, cy, rx, ry, tilt):
    # Rotated by `tilt` (a small slope), like a printed note head.
    dx, dy = x - cx, y - cy
    u = dx + tilt * dy
    v = dy - tilt * dx
    return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0


def icon_paint(x, y):
    """Colour (r, g, b, a) of the icon at the point (x, y), or None where it is see-through."""
    if not inside_round_rect(x, y, 0.5, 0.5, 47.5, 47.5, 9):
        return None
    # Keyboard on the pixel grid: seven white keys 5 pixels wide with 1-pixel blue gaps, and five
    # black keys 3 pixels wide over the gaps, as on a real octave.
    kx0, ky0, ky1 = 4, 25, 43
    if kx0 <= x < kx0 + 41 and ky0 <= y <= ky1:
        for boundary in (1, 2, 4, 5, 6):
            gap = kx0 + 6 * boundary - 1
            if gap - 1 <= x < gap + 2 and y <= ky0 + 10:
                return (28, 32, 48, 255)
        k = int((x - kx0) / 6)
        if inside_round_rect(x, y, kx0 + 6 * k, ky0, kx0 + 6 * k + 5, ky1, 1.2):
            return (255, 255, 255, 255)
        return BLUE + (255,)
    # Two beamed eighth notes in white above the keyboard.
    heads = [(16.0, 19.0), (31.0, 16.5)]
    for hx, hy in heads:
        if inside_ellipse(x, y, hx, hy, 3.6, 2.6, -0.35):
            return (255, 255, 255, 255)
    stems = [(heads[0][0] + 2.9, 6.5, heads[0][1]), (heads[1][0] + 2.9, 4.0, heads[1][1])]
    for sx, top, bottom in stems:
        if sx - 1.0 <= x <= sx + 0.6 and top <= y <= bottom - 0.5:
            return (255, 255, 255, 255)
    (x0, t0, _), (x1, t1, _) = stems
    if x0 - 1.0 <= x <= x1 + 0.6:
        beam_top = t0 + (t1 - t0) * (x - x0) / (x1 - x0)
        if beam_top <= y <= beam_top + 3.2:
            return (255, 255, 255, 255)
    return BLUE + (255,)


def render_icon(size=ICON_SIZE):
    """size x size straight-alpha RGBA pixels, top row first: the drawing scaled to that size (the
    desktop's larger icons are drawn afresh rather than blown up from 48 pixels)."""
    step = 4
    scale = ICON_SIZE / size
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(step):
                for sx in range(step):
                    c = icon_paint((px + (sx + 0.5) / step) * scale, (py + (sy + 0.5) / step) * scale)
                    if c:
                        for i in range(3):
                            acc[i] += c[i] * c[3]
                        acc[3] += c[3]
            a = acc[3]
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple((v + a // 2) // a for v in acc[:3]) + ((a + step * step // 2) // (step * step),))
        pixels.append(row)
    return pixels


def make_icon():
    pixels = render_icon()
    n = ICON_SIZE
    xor = bytearray()
    for row in reversed(pixels):                  # DIB rows run bottom-up
        for r, g, b, a in row:
            xor += bytes([b, g, r, a])
    mask_stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image
