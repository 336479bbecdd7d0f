#!/usr/bin/env python3
"""Turns an RGBA PNG into a skin picture with one transparent colour.

The item leaves out every pixel of the colour of a picture's top-left pixel,
and nothing else is transparent. So pixels at least half covered become
opaque, blended over a matte colour close to what the picture will lie on
(that keeps antialiased edges smooth); the others become the key colour,
magenta. Standard library only.

With --key-corner only the top-left pixel becomes the key: for a picture
drawn on an opaque background that must hide whatever lies under it.

usage: skin_png.py IN.png OUT.png [--matte RRGGBB] [--key-corner]
"""
import struct
import sys
import zlib

KEY = (255, 0, 255)


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: expected 8-bit RGB or RGBA without interlacing")
    raw = zlib.decompress(b"".join(chunks))
    step = 4 if colour == 6 else 3
    stride = width * step
    rows, prior = [], bytearray(stride)
    for y in range(height):
        at = y * (stride + 1)
        kind, row = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        for i in range(stride):
            left = row[i - step] if i >= step else 0
            up = prior[i]
            upleft = prior[i - step] if i >= step else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
                row[i] = (row[i] + pred) & 255
        prior = row
        if step == 3:  # opaque: give it the alpha channel the caller expects
            row = bytearray(b"".join(bytes(row[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        rows.append(row)
    return width, height, rows


def write_png(path, width, height, rgb_rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + bytes(r) for r in rgb_rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    matte = (0, 0, 0)
    if "--matte" in argv:
        h = argv[argv.index("--matte") + 1]
        matte = tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
        args.remove(h)
    key_corner = "--key-corner" in argv
    if len(args) != 2:
        sys.exit(__doc__)
    width, height, rows = read_png(args[0])
    out = []
    for row in rows:
        line = bytearray()
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            if a < 128:
                line += bytes(KEY)
            else:
                # rsvg writes straight (not premultiplied) alpha.
                px = [(c * a + m * (255 - a) + 127) // 255 for c, m in zip((r, g, b), matte)]
                if tuple(px) == KEY:
                    px[1] = 1  # never the key colour by accident
                line += bytes(px)
        out.append(line)
    if key_corner and out:
        out[0][0:3] = bytes(KEY)
    if out and tuple(out[0][0:3]) != KEY:
        print(f"warning: {args[0]}: the top-left pixel is not transparent; its colour becomes the key",
              file=sys.stderr)
    write_png(args[1], width, height, out)


if __name__ == "__main__":
    main(sys.argv)
