#!/usr/bin/env python3
"""Writes the application icons for the desktop's icon theme into dist/icons/.

    python3 tools/make-icons.py           write dist/icons/{48,64,128,256}.png
    python3 tools/make-icons.py --check   rebuild in memory and compare; write nothing

48.png holds the very pixels of the stored window icon, resources/icon.ico. The larger sizes are drawn
afresh from the same drawing (tools/embedded/icon.py, render_icon) at their own size, so that they stay
sharp instead of being blown up from 48 pixels.
"""

import argparse
import os
import struct
import sys
import zlib

from embedded.icon import render_icon
from embedded.output import write_or_check

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "dist", "icons")
SIZES = (48, 64, 128, 256)


def stored_icon_pixels():
    """RGBA rows of the one 48 x 48 32-bit image in resources/icon.ico, top row first."""
    with open(os.path.join(ROOT, "resources", "icon.ico"), "rb") as f:
        data = f.read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    assert count == 1
    width, height, _, _, _, bits, _, offset = struct.unpack_from("<BBBBHHII", data, 6)
    assert (width, height, bits) == (48, 48, 32)
    header_size = struct.unpack_from("<I", data, offset)[0]
    pixels = data[offset + header_size:offset + header_size + 48 * 48 * 4]
    rows = []
    for y in reversed(range(48)):                   # DIB rows run bottom-up
        row = []
        for x in range(48):
            b, g, r, a = pixels[(y * 48 + x) * 4:(y * 48 + x) * 4 + 4]
            row.append((r, g, b, a))
        rows.append(row)
    return rows


def png(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def build_all():
    files = {"48.png": png(stored_icon_pixels())}
    for size in SIZES[1:]:
        files[f"{size}.png"] = png(render_icon(size))
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the files in dist/icons/ and write nothing")
    args = parser.parse_args()
    return write_or_check(build_all(), OUT_DIR, args.check, "icons")


if __name__ == "__main__":
    sys.exit(main())
