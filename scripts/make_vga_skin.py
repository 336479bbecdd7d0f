#!/usr/bin/env python3
"""Writes skins/vga from skins/default for 480-pixel screens at 192 dpi.

Skin coordinates are device pixels and are not scaled by the item, while
font sizes are points and are; so the VGA skin is the default one with every
position, size and margin doubled, and its pictures drawn twice as large
(make_skin_pictures.sh). Run both after changing the default skin.
"""
import pathlib
import re

root = pathlib.Path(__file__).resolve().parent.parent
src = root / "skins" / "default"
dst = root / "skins" / "vga"
dst.mkdir(exist_ok=True)

GEOMETRY = r'(\s)(left|top|width|height|margin-left|margin-top|margin-right|margin-bottom)="(-?\d+)"'
text = (src / "skin.xml").read_text(encoding="utf-8")
text = re.sub(GEOMETRY, lambda m: f'{m[1]}{m[2]}="{int(m[3]) * 2}"', text, flags=re.IGNORECASE)
text = text.replace("<main ", "<!-- Made from the default skin by scripts/make_vga_skin.py: edit that one. -->\n<main ", 1)
(dst / "skin.xml").write_text(text, encoding="utf-8")

readme = (src / "readme.txt").read_text(encoding="utf-8")
readme = readme.replace("Tessel2 default skin\n====================", "Tessel2 VGA skin\n================")
readme = readme.replace("Made for 240-pixel-wide screens (96 dpi).",
                        "The default skin for 480-pixel-wide screens (192 dpi).")
(dst / "readme.txt").write_text(readme, encoding="utf-8")
(dst / "about.html").write_text((src / "about.html").read_text(encoding="utf-8")
                                .replace("The default skin:", "The VGA skin:"), encoding="utf-8")
print(f"wrote {dst}")
