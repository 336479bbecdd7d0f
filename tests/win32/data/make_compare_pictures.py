#!/usr/bin/env python3
"""Writes the comparison skin's pictures: one small picture in every format
the item reads, with and without alpha, each with a black outline, a key
colour in its top-left corner and elsewhere, and (where the format has
alpha) transparent and half-transparent pixels whose colours differ from
their neighbours'. The files are committed; run this after changing it:

    make_compare_pictures.py tests/win32/data/skins/compare
"""
import os
import struct
import sys
import zlib

W = H = 12
MAGENTA, BLACK, ORANGE, GREEN = (255, 0, 255), (0, 0, 0), (255, 160, 32), (40, 200, 90)


def picture(alpha):
    """Rows of (r, g, b, a)."""
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            edge = x in (1, W - 2) or y in (1, H - 2)
            inside = 1 < x < W - 2 and 1 < y < H - 2
            c, a = MAGENTA, 255
            if edge and 0 < x < W - 1 and 0 < y < H - 1:
                c = BLACK
            elif inside:
                c = GREEN if (x + y) % 4 == 0 else ORANGE
            if (x, y) in ((5, 5), (6, 6)):
                c = MAGENTA  # the key colour inside the picture goes too
            if alpha:
                if x == 0 or y == 0:
                    a = 0  # transparent, its colour still the key
                if (x, y) in ((4, 7), (7, 4)):
                    a = 128  # half transparent: drawn as its colour, unblended
                if (x, y) == (8, 8):
                    c, a = (20, 40, 60), 0  # transparent, not the key: drawn
            row.append(c + (a,))
        rows.append(row)
    return rows


def png(path, rows, alpha):
    raw = b"".join(b"\0" + b"".join(bytes(p[:4] if alpha else p[:3]) for p in row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", W, H, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp(path, rows, bits):
    stride = (W * bits // 8 + 3) & ~3
    pixels = b""
    for row in reversed(rows):
        line = b"".join(bytes((p[2], p[1], p[0]) + ((p[3],) if bits == 32 else ())) for p in row)
        pixels += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels)


def lzw(indices, min_size):
    """GIF LZW data with a clear code before every code, so that codes stay
    at min_size + 1 bits: simple and valid."""
    clear, end, size = 1 << min_size, (1 << min_size) + 1, min_size + 1
    bits, count, out = 0, 0, bytearray()
    for code in [c for i in indices for c in (clear, i)] + [end]:
        bits |= code << count
        count += size
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(path, rows, transparent):
    palette = [MAGENTA, BLACK, ORANGE, GREEN]
    indices = [palette.index(p[:3]) if p[:3] in palette else 1 for row in rows for p in row]
    if transparent:  # the outer frame: the transparent index, which is the key colour
        indices = [0 if (i % W == 0 or i // W == 0) else v for i, v in enumerate(indices)]
    data = lzw(indices, 2)
    blocks = b"".join(bytes((len(data[i:i + 255]),)) + data[i:i + 255] for i in range(0, len(data), 255))
    out = b"GIF89a" + struct.pack("<HHBBB", W, H, 0x81, 0, 0) + b"".join(bytes(c) for c in palette)
    if transparent:
        out += b"\x21\xf9\x04\x01\x00\x00\x00\x00"  # transparent index 0
    out += b"," + struct.pack("<HHHHB", 0, 0, W, H, 0) + b"\x02" + blocks + b"\x00;"
    with open(path, "wb") as f:
        f.write(out)


def main():
    folder = sys.argv[1]
    png(os.path.join(folder, "alpha.png"), picture(True), True)
    png(os.path.join(folder, "solid.png"), picture(False), False)
    bmp(os.path.join(folder, "solid.bmp"), picture(False), 24)
    bmp(os.path.join(folder, "alpha.bmp"), picture(True), 32)
    gif(os.path.join(folder, "clear.gif"), picture(False), True)
    gif(os.path.join(folder, "solid.gif"), picture(False), False)


if __name__ == "__main__":
    main()
