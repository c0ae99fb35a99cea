"""A GIF89a encoder for a picture of two colours, LZW included, so that the score's bytes depend on
nothing but this code and the drawn pixels."""

import struct


def lzw_encode(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, width):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += width
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    def reset():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = reset()
    emit(clear, width)
    prefix = ()
    for index in indices:
        candidate = prefix + (index,)
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix], width)
        if next_code == 4096:
            emit(clear, width)
            table, next_code, width = reset()
        else:
            table[candidate] = next_code
            # The decoder widens its codes as soon as it has filled the current width.
            if next_code == (1 << width) and width < 12:
                width += 1
            next_code += 1
        prefix = (index,)
    if prefix:
        emit(table[prefix], width)
    emit(end, width)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def make_gif(rows, palette):
    height, width = len(rows), len(rows[0])
    assert len(palette) == 2
    out = bytearray(b"GIF89a")
    # Global colour table of 2 entries (size field 0), colour resolution 1 bit, background 0.
    out += struct.pack("<HHBBB", width, height, 0x80, 0, 0)
    for colour in palette:
        out += bytes(colour)
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    min_code_size = 2                              # the smallest GIF allows
    data = lzw_encode([p for row in rows for p in row], min_code_size)
    out.append(min_code_size)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\x00\x3B"
    return bytes(out)
