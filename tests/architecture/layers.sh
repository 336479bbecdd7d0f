#!/usr/bin/env bash
# The layers depend only downwards: base <- platform (the seam, then one
# backend folder each) <- item/skin <- item/state <- item/render <- item/host
# <- the DLL's exports, setup, tools, apps. Every project include of every
# source file under these folders must name a folder its own may use.
set -euo pipefail
root=$1
cd "$root"

seam='base/ platform/[^/]*\.h$'
# The folders each folder may include from, as patterns of the include path.
allowed() {
  case "$1" in
    base/*)             echo 'base/' ;;
    platform/common/*)  echo "$seam platform/common/" ;;
    platform/linux/*)   echo "$seam platform/common/ platform/linux/" ;;
    platform/fake/*)    echo "$seam platform/common/ platform/fake/" ;;
    platform/win32/*)   echo "$seam platform/win32/" ;;
    platform/*)         echo "$seam" ;;
    item/skin/*)        echo "$seam item/skin/" ;;
    item/state/*)       echo "$seam item/skin/ item/state/" ;;
    item/render/*)      echo "$seam item/skin/ item/state/ item/render/" ;;
    item/host/*)        echo "$seam item/skin/ item/state/ item/render/ item/host/" ;;
    item/dll/*)         echo "$seam item/" ;;
    setup/*)            echo "$seam setup/" ;;
    tools/*)            echo "$seam item/ tools/" ;;
    apps/*)             echo "$seam platform/linux/ item/ tools/ apps/ run/ [^/]*\.h$" ;;
  esac
}

status=0
checked=0
while IFS= read -r file; do
  rules=$(allowed "$file")
  [ -n "$rules" ] || continue
  checked=$((checked + 1))
  while IFS=: read -r line inc; do
    ok=0
    for rule in $rules; do
      if [[ $inc =~ ^$rule ]]; then ok=1; break; fi
    done
    if [ $ok -eq 0 ]; then
      echo "$file:$line includes \"$inc\", above or beside its layer"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(git ls-files 'base/*' 'platform/*' 'item/*' 'setup/*' 'tools/*' 'apps/*' | grep -E '\.(h|cpp)$')
[ $status -eq 0 ] && echo "every include points down its layers ($checked files)"
exit $status
