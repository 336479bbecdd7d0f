#!/bin/sh
# tessel2 dump of the shipped default skin against a registry file at a fixed
# time: the fields and the items that state events show come from the file,
# a change of the file shows in the next dump, and a file that does not
# parse still dumps.
#   dump_state_test.sh TESSEL2 SOURCE_ROOT
set -eu
tessel2=$1
root=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-dump-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Day and month names come from the locale.
export LC_ALL=C
# SKIN is given as the shipped skin's folder, relative to the source tree.
cd "$root"

state() {  # OPERATOR SMS WIFI
  cat >"$work/device.reg" <<EOF
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\System\\State\\Phone]
"Current Operator Name"="$1"

[HKEY_CURRENT_USER\\System\\State\\Messages\\sms\\Unread]
"Count"=dword:$2

[HKEY_LOCAL_MACHINE\\System\\State\\Hardware]
"Wifi"=dword:$3
"Bluetooth"=dword:00000000

[HKEY_LOCAL_MACHINE\\Software\\Orvik\\Tessel2\\Emulator\\Memory]
"Total"="134217728"
"Free"="33554432"

[HKEY_LOCAL_MACHINE\\Software\\Orvik\\Tessel2\\Emulator\\Storage]
"\\\\"="1073741824 268435456"
EOF
}

dump() {  # OUT ARGS...
  out=$1
  shift
  "$tessel2" dump --item-dir "$root" --registry "$work/device.reg" "$@" >"$work/$out.json" 2>"$work/$out.err" ||
    { echo "dump $* failed:"; cat "$work/$out.err"; exit 1; }
}

# expect NAME PYTHON-EXPRESSION: d is the document, shown(text) the
# display_text of the item with that raw text, visible(id) its visible flag.
expect() {
  python3 - "$work/$1.json" "$2" <<'EOF' || exit 1
import json, sys
d = json.load(open(sys.argv[1]))
def shown(text):
    return [i["display_text"] for i in d["items"] if i["text"] == text][0]
def visible(id):
    return [i["visible"] for i in d["items"] if i["id"] == id][0]
if not eval(sys.argv[2]):
    sys.exit("not true of %s: %s" % (sys.argv[1], sys.argv[2]))
EOF
}

state "Dump Mobile" 00000004 00000002
dump busy --now 2024-03-13T09:41:00 skins/default
expect busy 'shown("[time]") == "09:41" and shown("[date|dddd]") == "Wednesday"'
expect busy 'shown("[date|d MMM]") == "13 Mar" and shown("[sms]") == "4"'
expect busy 'shown("[operator]") == "Dump Mobile" and d["device"]["operator_text"] == "Dump Mobile"'
expect busy 'shown("[ram|free] free") == "32Mb free" and d["device"]["memory_total"] == 134217728'
expect busy 'd["device"]["main_storage_total"] == 1073741824 and d["device"]["main_storage_free"] == 268435456'
# The events of the state: the new-SMS envelope (31) and the Wi-Fi icon (33)
# shown, the Bluetooth icon (34) hidden.
expect busy 'visible(31) == 1 and visible(33) == 1 and visible(34) == 0'
expect busy 'd["device"]["unread_sms"] == 4 and d["device"]["wifi_on"] and not d["device"]["bluetooth_on"]'
expect busy 'all(p["bitmap"] and p["width"] > 0 and p["height"] > 0 for p in d["pictures"]) and len(d["pictures"]) > 5'
expect busy 'all(i["icon_index"] >= 0 for i in d["items"] if i["type"] == 1)'

# The next dump reads the file again.
state "Other Net" 00000000 00000001
dump quiet --now 2024-12-31T23:59:00 skins/default
expect quiet 'shown("[time]") == "23:59" and shown("[date|yyyy]") == "2024" and shown("[sms]") == "0"'
expect quiet 'shown("[operator]") == "Other Net" and visible(31) == 0 and visible(33) == 0'

# Twice the same: the document is stable.
dump again --now 2024-12-31T23:59:00 skins/default
cmp -s "$work/quiet.json" "$work/again.json" || { echo "two dumps of one state differ"; exit 1; }

# The skin file itself stands for its folder; a file of another name gives
# the model only.
dump file --now 2024-12-31T23:59:00 "$root/skins/default/skin.xml"
cmp -s "$work/quiet.json" "$work/file.json" || { echo "skin.xml dumps otherwise than its folder"; exit 1; }
cp "$root/skins/default/skin.xml" "$work/other.xml"
dump model --now 2024-12-31T23:59:00 "$work/other.xml"
expect model '"device" not in d and shown("[time]") == "" and len(d["pictures"]) == 0'

# A registry file with a line that does not parse: the rest is read, the
# dump goes on, and stderr names the file and the line.
state "Broken Net" 00000004 00000002
printf '"Count"=dword:nonsense\n' >>"$work/device.reg"
bad_line=$(wc -l <"$work/device.reg")
dump broken --now 2024-03-13T09:41:00 skins/default
expect broken 'shown("[operator]") == "Broken Net"'
grep -q "registry file $work/device.reg, line $bad_line" "$work/broken.err" ||
  { echo "no registry message:"; cat "$work/broken.err"; exit 1; }
echo "dump state: ok"
