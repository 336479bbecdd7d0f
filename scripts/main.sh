#!/usr/bin/env bash
# The main job: renders the default skin to a PNG. Installs what is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" main
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF -DTESSEL_BENCH=OFF
mkdir -p "$root/out"
"$root/build/apps/tessel2" render default --item-dir "$root" -o "$root/out/default.png"
echo "The default skin is rendered to $root/out/default.png"
