#!/usr/bin/env bash
# Cross-builds the desktop Win32 x86-64 libraries and puts them, with the
# shipped skins beside them, into one folder ready to copy:
#   windows.sh [OUT]   (default: out/windows)
# Needs: cmake ninja-build g++-mingw-w64-x86-64.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSEL_WIN_BUILD:-$root/build-win}
out=${1:-$root/out/windows}
jobs=${TESSEL_JOBS:-6}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_WERROR="${TESSEL_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$jobs" --target tessel2 tesselsetup

rm -rf "$out"
mkdir -p "$out"
for lib in tessel2 tesselsetup; do
  x86_64-w64-mingw32-strip -o "$out/$lib.dll" "$build/bin/$lib.dll"
done
cp -r "$root/skins" "$out/skins"
echo "Wrote $out: tessel2.dll, tesselsetup.dll, skins/"
