#!/usr/bin/env python3
"""Compares the item window's pixels captured under Wine with the desktop
renderer's picture of the same skin, time and figures.

    compare_render.py CAPTURE.bmp RENDER.png DUMP.json

DUMP.json is `tessel2 dump` of the skin. Pixels that differ are counted by
where they lie: in the box of a text or calendar item drawn aliased (the
gate), or in one of the boxes where the two sides are known to differ:
ClearType text (Wine draws it grey or aliased, the desktop renderer
subpixel), bold text outside 8 to 12 pixels (the desktop's Tahoma Bold is
thin there and is thickened), aliased text above 16 pixels (Wine smooths it
as the face's gasp table allows, the device does not), link icons (the
systems' own); or elsewhere (backgrounds, meters, pictures: the gate).
Wine takes Tahoma's line metrics from the OS/2 table alone, the device and
the desktop renderer from VDMX, whose ascent and descent are larger at 12
and 14 to 20 pixels: aliased text there is counted apart, compared with the
render moved up by the difference in ascent (Wine also cuts glyphs at its
smaller descent). Exit status 1 when the sizes differ, or any pixel differs
in the other aliased text or elsewhere.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from skin_png import read_png as read_rgba_png  # noqa: E402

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
    """Rows of (r, g, b) tuples, read with the skin pictures' own PNG reader."""
    width, height, rows = read_rgba_png(path)
    return width, height, [[tuple(row[x * 4: x * 4 + 3]) for x in range(width)] for row in rows]


KINDS = ("aliased text", "aliased text at VDMX sizes", "aliased text above 16 px", "bold text outside 8-12 px",
         "ClearType text", "icon")
GATED = ("aliased text", "elsewhere")
# Tahoma's VDMX ascent less its OS/2 (Windows) ascent, by pixel size; the
# regular and bold faces agree.
VDMX_RISE = {12: 1, 14: 1, 15: 1, 16: 1, 17: 1, 18: 1, 19: 2, 20: 2}


def text_kind(item, dpi):
    """The item's kind and the rows by which the render is moved up."""
    font = item["font"]
    px = font["size"] * dpi // 72
    if font["cleartype"]:
        return "ClearType text", 0
    if font["bold"] and not 8 <= px <= 12:
        return "bold text outside 8-12 px", 0
    if px > 16:
        return "aliased text above 16 px", 0
    rise = VDMX_RISE.get(px, 0) if font["face"].lower() == "tahoma" else 0
    if rise:
        return "aliased text at VDMX sizes", 0 if "\n" in item["display_text"] else rise
    return "aliased text", 0


def regions(dump):
    """Boxes of the items on each row's current page: (kind, box, rise), the
    strictest kind first."""
    dpi = 96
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
            kind, rise = text_kind(item, dpi)
            out.append((kind, box, rise))
        elif item["type"] == LINK:
            out.append(("icon", box, 0))
    # A pixel in several boxes counts for the strictest.
    order = {k: i for i, k in enumerate(("aliased text", "icon") + KINDS[1:5])}
    return sorted(out, key=lambda r: order[r[0]])


def locate(boxes, x, y):
    """Where a pixel counts: the box it lies in, the strictest text's first;
    else the nearest text box whose glyphs may reach it; else a text whose
    line, drawn unclipped, may run past its box's sides into that band (over
    a picture too); else a picture's or meter's box, or elsewhere."""
    texts = [b for b in boxes if b[0] != "elsewhere"]
    for kind, (l, t, r, b), rise in texts:
        if l <= x < r and t <= y < b:
            return kind, rise
    best = None
    for kind, (l, t, r, b), rise in texts:
        if kind == "icon":
            continue
        d = max(l - x, x - r + 1, t - y, y - b + 1)
        if d <= GLYPH_SLACK and (best is None or d < best[0]):
            best = (d, kind, rise)
    if best:
        return best[1], best[2]
    for kind, (l, t, r, b), rise in texts:
        if kind != "icon" and t - GLYPH_SLACK <= y < b + GLYPH_SLACK:
            return kind, rise
    return "elsewhere", 0


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    cw, ch, capture = read_bmp(sys.argv[1])
    rw, rh, render = read_png(sys.argv[2])
    if (cw, ch) != (rw, rh):
        print(f"sizes differ: capture {cw}x{ch}, render {rw}x{rh}")
        return 1
    plain = regions(json.load(open(sys.argv[3])))
    counts = {k: 0 for k in KINDS + ("elsewhere",)}
    area = {k: 0 for k in KINDS + ("elsewhere",)}
    shown = {"aliased text": [], "elsewhere": []}
    for y in range(ch):
        for x in range(cw):
            where, rise = locate(plain, x, y)
            area[where] += 1
            ry = min(y + rise, ch - 1)
            if capture[y][x] != render[ry][x]:
                counts[where] += 1
                if where in shown and len(shown[where]) < 10:
                    shown[where].append((x, y, capture[y][x], render[ry][x]))
    total = cw * ch
    differing = sum(counts.values())
    print(f"{sys.argv[1]}: {cw}x{ch}, {differing} of {total} pixels differ ({100.0 * differing / total:.2f} %)")
    for kind in KINDS + ("elsewhere",):
        share = 100.0 * counts[kind] / area[kind] if area[kind] else 0.0
        print(f"  {kind}: {counts[kind]} of {area[kind]} ({share:.2f} %)")
    for kind, points in shown.items():
        for x, y, c, r in points:
            print(f"    {kind} at {x},{y}: capture {c}, render {r}")
    return 0 if all(counts[k] == 0 for k in GATED) else 1


if __name__ == "__main__":
    sys.exit(main())
