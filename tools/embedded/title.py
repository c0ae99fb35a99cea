"""title.bin: the stored title data, "MThd", then magic 0D 0F 3E 03, the unpacked length, and a zlib
stream of the GBK caption."""

import struct
import zlib

# Shown as the window caption while an accompaniment plays, so it names the program, not the tune.
TITLE_TEXT = "电脑钢琴 - 用键盘弹奏"

TITLE_MAGIC = bytes([0x0D, 0x0F, 0x3E, 0x03])


def make_title():
    text = TITLE_TEXT.encode("gbk")
    for level in (9, 6, 1, 0):
        block = TITLE_MAGIC + struct.pack("<i", len(text)) + zlib.compress(text, level)
        if b"MThd" not in block:
            data = b"MThd" + block
            assert unpack_title(data) == text
            return data
    raise SystemExit("title block holds the marker at every compression level; change the text")


def unpack_title(data):
    """The program's reading of the title data, written out independently to check the file."""
    block = data.replace(b"MThd", b"")       # non-overlapping, left to right, like the program
    if len(block) < 8 or block[:4] != TITLE_MAGIC:
        return b""
    n = struct.unpack("<i", block[4:8])[0]
    capacity = 2 * n
    if capacity <= 0:
        return b""
    d = zlib.decompressobj()
    try:
        out = d.decompress(block[8:], capacity)
    except zlib.error:
        return b""
    if not d.eof:
        return b""
    return out.split(b"\0", 1)[0]
