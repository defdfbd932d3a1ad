#!/usr/bin/env bash
# Installs the build into a fresh prefix (with a blank in its name) and checks
# the layout and the desktop integration there.
set -euo pipefail
build=$1
validate=$2
desktop_id=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/Program Folder"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

for f in bin/glimmerscope share/glimmerscope/Data/Glimdeck.sqlite share/glimmerscope/Help/Glimmerscope.hlp \
         "share/metainfo/$desktop_id.metainfo.xml"; do
  [ -e "$prefix/$f" ] || { echo "nothing installed at $prefix/$f"; exit 1; }
done
for f in glimmerscope Data Help; do
  [ ! -e "$prefix/$f" ] || { echo "$prefix/$f is outside the file system hierarchy"; exit 1; }
done

entry="$prefix/share/applications/$desktop_id.desktop"
[ -f "$entry" ] || { echo "no desktop entry at $entry"; exit 1; }
out=$("$validate" "$entry" 2>&1) || { echo "$out"; exit 1; }
if [ -n "$out" ]; then echo "$out"; exit 1; fi

exec_line=$(grep '^Exec=' "$entry")
expected="Exec=\"$prefix/bin/glimmerscope\""
[ "$exec_line" = "$expected" ] || { echo "got $exec_line, expected $expected"; exit 1; }
[ -x "$prefix/bin/glimmerscope" ] || { echo "no program at $prefix/bin/glimmerscope"; exit 1; }
grep -qx 'Icon=glimmerscope' "$entry" || { echo "entry names another icon"; exit 1; }

theme="$prefix/share/icons/hicolor"
[ -s "$theme/scalable/apps/glimmerscope.svg" ] || { echo "no scalable icon"; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  png="$theme/${size}x${size}/apps/glimmerscope.png"
  [ -s "$png" ] || { echo "no icon $png"; exit 1; }
  # The PNG header holds width and height at bytes 16..23.
  dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')
  want=" 0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))"
  [ "$dims" = "$want" ] || { echo "$png is not ${size}x${size}:$dims"; exit 1; }
done
echo "installed desktop entry and icons are in place"
