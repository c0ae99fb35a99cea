"""Standard MIDI File chunks: variable-length numbers, meta events and tracks with running status."""

import struct


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(events, end_tick):
    """events: (tick, order, bytes); order breaks ties so that note-offs precede note-ons."""
    data = bytearray()
    now = 0
    running = None
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1], e[2])):
        data += var_len(tick - now)
        now = tick
        status = message[0]
        if status < 0xF0 and status == running:
            data += message[1:]
        else:
            data += message
            running = status if status < 0xF0 else None
    assert end_tick >= now
    data += var_len(end_tick - now) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def meta(kind, payload):
    return bytes([0xFF, kind]) + var_len(len(payload)) + payload
