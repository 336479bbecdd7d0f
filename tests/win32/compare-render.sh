#!/usr/bin/env bash
# Compares the Windows item's captures (made by scripts/wine-tests.sh) with
# the desktop renderer's pictures of the same skins, times and figures:
#   tests/win32/compare-render.sh [CAPTURES]  (default: build-win/bin/captures)
# Builds the desktop program in build-win-linux when needed. Needs python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
captures=$(cd "${1:-$root/build-win/bin/captures}" && pwd)
items=$(cd "$captures/.." && pwd)  # the folder with skins/ beside tessel2.dll
linux=${TESSEL_LINUX_BUILD:-$root/build-win-linux}

# A build folder that exists is only brought up to date: the build re-runs
# its configuration itself when that is needed.
if [ ! -f "$linux/build.ninja" ]; then
  cmake -S "$root" -B "$linux" -G Ninja >/dev/null
fi
cmake --build "$linux" -j "${TESSEL_JOBS:-6}" --target tessel2 >/dev/null
tessel2=$linux/apps/tessel2

status=0
for skin in default status compare; do
  [ -f "$captures/$skin.bmp" ] || { echo "no capture of $skin"; status=1; continue; }
  "$tessel2" render "$skin" --item-dir "$items" --now "$(tr -d '\r' < "$captures/$skin-now.txt")" \
    --registry "$captures/$skin.reg" --watermark "$captures/watermark.bmp" \
    -o "$captures/$skin-render.png" >/dev/null
  "$tessel2" dump "$items/skins/$skin" > "$captures/$skin-dump.json"
  python3 "$root/tests/win32/compare_render.py" "$captures/$skin.bmp" "$captures/$skin-render.png" \
    "$captures/$skin-dump.json" || status=1
done
exit $status
