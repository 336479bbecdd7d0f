#!/usr/bin/env bash
# Makes the pictures of the shipped skins from their SVG sources under
# scripts/skin_art/. Needs rsvg-convert (Debian package librsvg2-bin) and
# python3. The PNG files are committed, so a build never runs this.
#
# Each picture: source, zoom, matte. The matte is the colour the picture
# will mostly lie on; its half-covered edge pixels are blended over it,
# since the item has no partial transparency (see skin_png.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
art="$root/scripts/skin_art"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

picture() {  # skin svg zoom matte [skin_png.py options]
  local skin=$1 svg=$2 zoom=$3 matte=$4
  shift 4
  rsvg-convert -z "$zoom" "$art/$svg" -o "$tmp/rgba.png"
  python3 "$root/scripts/skin_png.py" "$tmp/rgba.png" "$root/skins/$skin/$(basename "${svg%.svg}").png" \
    --matte "$matte" "$@"
}

# Pictures of the blue 240-pixel skin, and the same drawn twice as large for
# the 480-pixel (192 dpi) one.
blue_pictures() {  # skin zoom
  local s=$1 z=$2 panel=12284C
  for h in 50 40 22 48; do picture "$s" "default/panel-$h.svg" "$z" 163663; done
  for p in clock bell envelope envelope-new mail phone wifi wifi-off bt bt-off battery more; do
    picture "$s" "common/$p.svg" "$z" "$panel"
  done
}
blue_pictures default 1
blue_pictures vga 2

# The status skin: light cards on the Today background.
for p in status/card-32 status/card-28 status/card-44; do picture status "$p.svg" 1 1A3C6A; done
for p in envelope-big wifi-big-off bt-big-off battery-big alarm-big; do
  picture status "status/$p.svg" 1 F2F5FA
done
# The lit icons lie on their unlit forms and must cover them whole.
for p in envelope-big-new wifi-big bt-big; do picture status "status/$p.svg" 1 F2F5FA --key-corner; done
echo "Pictures written under $root/skins."
