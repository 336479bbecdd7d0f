#!/usr/bin/env bash
# Cross-builds the Windows libraries and their test programs, and runs the
# programs headless under Wine in a fresh prefix. Each program must end with
# "N passed, 0 failed": Wine's exit status alone proves nothing.
# Needs: cmake ninja-build g++-mingw-w64-x86-64 wine wine64 fonts-wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSEL_WIN_BUILD:-$root/build-win}
jobs=${TESSEL_JOBS:-6}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_WERROR="${TESSEL_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$jobs"

prefix=$(mktemp -d /tmp/tessel-wine.XXXXXX)
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT

echo "Making a Wine prefix in $prefix"
env -u DISPLAY wine wineboot -i >/dev/null 2>&1
env -u DISPLAY wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
# Debian's Wine does not load the fonts of its own fonts-wine folder; the
# skins are drawn for Tahoma, so the prefix gets it as an installed font.
for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
  [ -f "$font" ] && cp "$font" "$prefix/drive_c/windows/Fonts/"
done
# The graphics driver is read when the prefix's processes start again.
wineserver -w

status=0
for program in setup_tests backend_tests item_tests; do
  exe="$build/bin/$program.exe"
  if [ ! -f "$exe" ]; then
    echo "missing $exe"; status=1; continue
  fi
  echo "== $program"
  set +e
  output=$(cd "$build/bin" && env -u DISPLAY timeout 300 wine "$exe" 2>&1)
  set -e
  printf '%s\n' "$output" | tr -d '\r'
  if ! printf '%s\n' "$output" | tr -d '\r' | grep -Eq '^[1-9][0-9]* passed, 0 failed$'; then
    echo "$program: no clean result line"; status=1
  fi
done
exit $status
