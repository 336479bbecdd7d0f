#!/usr/bin/env python3
"""Compares the item window's pixels captured under Wine with the desktop
renderer's picture of the same skin, time and figures.

    compare_render.py CAPTURE.bmp RENDER.png DUMP.json

DUMP.json is `tessel2 dump` of the skin. Pixels that differ are counted by
where they lie: in a text or calendar item's box (glyphs), in a link item's
box (the system's icons), in a JPEG picture's box (the desktop renderer
matches a lossy picture's key colour with a tolerance, the device exactly),
or elsewhere (backgrounds, meters, other pictures), where there must be
none. Exit status 1 when any pixel differs elsewhere or the sizes differ.
"""
import json
import struct
import sys
import zlib

TEXT, LINK, IMAGE, CALENDAR, METER = 0, 1, 2, 3, 4
# Glyphs of a text drawn without clipping may reach a little past its box.
GLYPH_SLACK = 3


def read_bmp(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24:
        raise SystemExit(f"{path}: {bits}-bit BMP, expected 24")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        src = y if height < 0 else abs(height) - 1 - y
        line = data[offset + src * stride: offset + src * stride + width * 3]
        rows.append([(line[x * 3 + 2], line[x * 3 + 1], line[x * 3]) for x in range(width)])
    return width, abs(height), rows


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8: pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA without interlacing is read here")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1: pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * channels: x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def regions(dump):
    """Boxes of the items on each row's current page: (kind, box)."""
    tops, top = [], 0
    for row in dump["rows"]:
        tops.append(top)
        top += row["height"]
    out = []
    for item in dump["items"]:
        page = item["page"]
        if page < 0 or page >= len(dump["pages"]) or not item["visible"]:
            continue
        row = dump["pages"][page]["row"]
        if dump["rows"][row]["current_page"] != page:
            continue
        left, y = item["left"], tops[row] + item["top"]
        box = (left, y, left + item["width"], y + item["height"])
        if item["type"] in (TEXT, CALENDAR):
            out.append(("text", tuple(v + d for v, d in zip(box, (-GLYPH_SLACK, -GLYPH_SLACK, GLYPH_SLACK, GLYPH_SLACK)))))
        elif item["type"] == LINK:
            out.append(("icon", box))
        elif item["type"] == IMAGE and item["text"].lower().endswith((".jpg", ".jpeg")):
            out.append(("jpeg", box))  # such items carry the picture's size here
    return out


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    cw, ch, capture = read_bmp(sys.argv[1])
    rw, rh, render = read_png(sys.argv[2])
    if (cw, ch) != (rw, rh):
        print(f"sizes differ: capture {cw}x{ch}, render {rw}x{rh}")
        return 1
    boxes = regions(json.load(open(sys.argv[3])))
    counts = {"text": 0, "icon": 0, "jpeg": 0, "elsewhere": 0}
    area = {"text": 0, "icon": 0, "jpeg": 0}
    elsewhere = []
    for y in range(ch):
        for x in range(cw):
            where = "elsewhere"
            for kind, (l, t, r, b) in boxes:
                if l <= x < r and t <= y < b:
                    where = kind
                    break
            if where in area:
                area[where] += 1
            if capture[y][x] != render[y][x]:
                counts[where] += 1
                if where == "elsewhere" and len(elsewhere) < 10:
                    elsewhere.append((x, y, capture[y][x], render[y][x]))
    total = cw * ch
    differing = sum(counts.values())
    print(f"{sys.argv[1]}: {cw}x{ch}, {differing} of {total} pixels differ ({100.0 * differing / total:.2f} %)")
    for kind in ("text", "icon", "jpeg"):
        share = 100.0 * counts[kind] / area[kind] if area[kind] else 0.0
        print(f"  in {kind} boxes: {counts[kind]} of {area[kind]} ({share:.2f} %)")
    print(f"  elsewhere (backgrounds, meters, pictures): {counts['elsewhere']}")
    for x, y, c, r in elsewhere:
        print(f"    at {x},{y}: capture {c}, render {r}")
    return 0 if counts["elsewhere"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
