#!/usr/bin/env bash
# The demo game, as built, installed and played for 200 frames on the virtual clock; then
# on into its picture scene, where the room shows the three friends.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
"$build/install-game" "$build/demo/game" >/dev/null
"$build/headless-run" --frames 200 --vars "$tmp/vars.txt" > "$tmp/out.txt"
cat "$tmp/out.txt"
grep -qx '100=1' "$tmp/vars.txt" || { echo "demo did not start"; cat "$tmp/vars.txt"; exit 1; }
grep -qx '101=2' "$tmp/vars.txt" || { echo "two seconds were not counted"; cat "$tmp/vars.txt"; exit 1; }
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; exit 1; }
# Closing the game wrote the system save.
save="$tmp/data/tamberly/ほろもにかぬて/save000"
[ "$(stat -c %s "$save")" -eq 1012270 ] || { echo "no system save at $save"; exit 1; }

# Frame 940 is in the room: Aoi at the left, Mei in the middle, Ren at the right, each
# known by the flat colour of their clothes.
"$build/headless-run" --frames 940 --png "940:$tmp/room.png" > "$tmp/out.txt"
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes in the picture scene"; cat "$tmp/out.txt"; exit 1; }
got=$(python3 "$here/png_pixels.py" "$tmp/room.png" 200,600 640,680 1000,600 | tr '\n' ';')
[ "$got" = "246 246 250;246 206 92;60 120 92;" ] || { echo "the room is not on screen: $got"; exit 1; }
echo ok
