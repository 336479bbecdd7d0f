#!/usr/bin/env bash
# Writes what every shipped skin renders and dumps, at a fixed time and device
# state, into OUT: skin_outputs.sh TESSEL2_BINARY OUT. Two builds whose OUT
# folders are byte for byte the same show the same skins the same way, which
# is how a change that should keep behaviour shows that it does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$1 out=$2
mkdir -p "$out"
now=2026-12-22T09:41:00
for skin in "$root"/skins/*/; do
  name=$(basename "$skin")
  screen=(); [[ $name == vga ]] && screen=(--screen 480x640)
  # The steady figures, alone and under a busy device's state.
  cat "$root/tests/render/data/steady.reg" >"$out/steady.reg"
  { cat "$root/tests/render/data/steady.reg"; tail -n +2 "$root/tests/render/data/busy.reg"; } >"$out/busy.reg"
  for reg in steady busy; do
    common=(--item-dir "$root" --registry "$out/$reg.reg" --now "$now")
    "$bin" render "$name" "${common[@]}" "${screen[@]}" -o "$out/$name-$reg.png" >/dev/null
    "$bin" render "$name" "${common[@]}" "${screen[@]}" --sheet -o "$out/$name-$reg-sheet.png" >/dev/null
    dpi=(); [[ $name == vga ]] && dpi=(--dpi 192)
    "$bin" dump "$name" "${common[@]}" "${dpi[@]}" >"$out/$name-$reg.json"
  done
done
