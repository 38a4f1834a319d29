#!/usr/bin/env python3
"""Writes tovra.ico: the program's mark (a white T on the shop's green rounded square) at the
seven sizes Windows picks from, each image stored as PNG. Run it again after changing the mark."""
import struct
import sys
import zlib

GREEN = (0x0F, 0x76, 0x6E, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF, 0xFF)
CLEAR = (0, 0, 0, 0)
SIZES = (16, 24, 32, 48, 64, 128, 256)


def pixel(x, y, n):
    r = n * 0.2  # corner radius
    cx = min(max(x + 0.5, r), n - r)
    cy = min(max(y + 0.5, r), n - r)
    if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 > r * r:
        return CLEAR
    u, v = (x + 0.5) / n, (y + 0.5) / n
    if 0.22 <= u <= 0.78 and 0.22 <= v <= 0.36:
        return WHITE  # the bar of the T
    if 0.43 <= u <= 0.57 and 0.22 <= v <= 0.80:
        return WHITE  # its stem
    return GREEN


def png(n):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y, n)) for x in range(n)) for y in range(n))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main(out):
    images = [png(n) for n in SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for n, data in zip(SIZES, images):
        entries += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(images))


main(sys.argv[1] if len(sys.argv) > 1 else "tovra.ico")
