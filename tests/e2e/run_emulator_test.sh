#!/usr/bin/env bash
# tessel2 run under a private X server: a long press opens the skin menu as
# a real popup, choosing the other skin stores it in the registry file and
# the screen shows the new skin; a tap whose file nothing opens says so on
# the status line.
#   run_emulator_test.sh TESSEL2 DATA_DIR   (KEEP_E2E=1 keeps the work folder)
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  tessel2=$1
  data=$2
  for tool in xvfb-run Xvfb xdotool import convert compare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
  work=$(mktemp -d)
  trap '[ -n "${KEEP_E2E:-}" ] || rm -rf "$work"' EXIT
  cp -r "$data/skins" "$work/"
  # The blue skin's tap opens this; no application takes its type.
  printf '\0\1\2\377' > "$work/skins/blue/blob.tessel-unknown"
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Orvik\\Tessel2]\r\n"skin"="red"\r\n' \
    > "$work/registry.reg"
  # xvfb-run stops its server when the inner script ends.
  xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp" "$0" --inside "$tessel2" "$work"
  exit $?
fi

tessel2=$2
work=$3
pid=
stop() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" || true
  fi
}
trap stop EXIT
fail() {
  echo "FAIL: $*"
  echo "--- emulator output"
  cat "$work/out.txt" || true
  exit 1
}

# Waits up to $1 tenths of a second for a command to succeed.
wait_for() {
  local tries=$1
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
screen_shot() { import -window root -crop 240x320+0+0 +repage "$1"; }

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" NO_AT_BRIDGE=1
"$tessel2" run --item-dir "$work" --registry "$work/registry.reg" --now 2024-03-15T12:00:00 \
  > "$work/out.txt" 2>&1 &
pid=$!

wait_for 200 grep -q "item height 60" "$work/out.txt" || fail "the item did not report its height"
sleep 0.5
screen_shot "$work/before.png"
[ "$(pixel "$work/before.png" 120 30)" = "srgb(192,0,0)" ] || fail "the red skin is not on the screen"

# Held well past the hold delay; the menu must stay open after the release.
xdotool mousemove 30 20 mousedown 1 sleep 1.2 mouseup 1
wait_for 10 grep -q "menu" "$work/out.txt" && fail "the menu closed at the release"
sleep 0.3
xdotool key Down Return   # the first entry: "blue"

wait_for 100 grep -q '"skin"="blue"' "$work/registry.reg" || fail "the choice was not stored"
wait_for 100 grep -q "item height 90" "$work/out.txt" || fail "the new height did not reach the shell"
sleep 0.5
screen_shot "$work/after.png"
[ "$(pixel "$work/after.png" 120 30)" = "srgb(0,0,192)" ] || fail "the blue skin is not on the screen"
[ "$(pixel "$work/after.png" 120 75)" = "srgb(0,0,192)" ] || fail "the blue row is not 90 pixels high"
differ=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
[ "${differ%% *}" -gt 1000 ] || fail "the screen did not change ($differ pixels)"
grep -q 'menu: chose "blue"' "$work/out.txt" || fail "the emulator did not report the choice"

xdotool mousemove 120 45 click 1
wait_for 50 grep -q "no application opens .*/skins/blue/blob.tessel-unknown" "$work/out.txt" ||
  fail "the failed launch was not reported"
kill -0 "$pid" || fail "the emulator did not survive the failed launch"
stop
grep -q CRITICAL "$work/out.txt" && fail "GLib or GTK reported a critical error"
# Under the sanitizers: memory errors fail; GTK's own leaks at exit do not.
grep -q -e "ERROR: AddressSanitizer" -e "runtime error" "$work/out.txt" && fail "a sanitizer reported an error"
echo "PASS"
