#!/usr/bin/env bash
# Configures and builds one build folder: build.sh DIR [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
# TESSEL_WERROR=ON in the environment (CI sets it) makes warnings errors.
cmake -S "$root" -B "$dir" -G Ninja -DTESSEL_WERROR="${TESSEL_WERROR:-OFF}" "$@" >/dev/null
cmake --build "$dir"
