#!/usr/bin/env bash
# The runner's pictures: a script holds on a 300 ms cross-fade and goes on after it, and
# the chosen frames are written as 1280x720 PNGs; a frame after the run is refused.
set -euo pipefail
build=$1
export PYTHONPATH=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
mkdir -p "$tmp/game" "$tmp/src"

cat > "$tmp/src/start.txt" <<'S'
    VAR 1, 10, 0, 1
    TRANSITION 25, 300, 0
    VAR 1, 11, 0, 2
    TIMER_START 100
    TIMER_WAIT 0
S
"$build/kes-asm" "$tmp/src/start.txt" "$tmp/start.kes"
"$build/arc-pack" "$tmp/game/TAM.ARC" "$tmp/start.kes" >/dev/null
cp "$build/demo/game/CHIP.ARC" "$tmp/game/"  # the system images every game holds
"$build/install-game" "$tmp/game" >/dev/null

run() { "$build/headless-run" --frames "$1" --vars "$tmp/vars.txt" --png "1:$tmp/first.png" --png "$1:$tmp/last.png" > "$tmp/out.txt"; }
# Ten frames (150 ms) are inside the fade: the script still waits.
run 10
grep -qx '10=1' "$tmp/vars.txt" || { echo "script did not start"; cat "$tmp/vars.txt"; exit 1; }
if grep -q '^11=' "$tmp/vars.txt"; then echo "the script ran on during the transition"; exit 1; fi
# Thirty frames (450 ms) are past it.
run 30
grep -qx '11=2' "$tmp/vars.txt" || { echo "the script did not go on after the transition"; cat "$tmp/vars.txt"; exit 1; }
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; cat "$tmp/out.txt"; exit 1; }

for png in "$tmp/first.png" "$tmp/last.png"; do
  python3 -c 'import sys; from png_pixels import read_png; w, h, _ = read_png(sys.argv[1]); assert (w, h) == (1280, 720)' \
    "$png" || { echo "$png is no 1280x720 RGB picture"; exit 1; }
done

if "$build/headless-run" --frames 5 --png "6:$tmp/x.png" 2> "$tmp/err.txt"; then exit 1; fi
grep -q 'after the last frame' "$tmp/err.txt"
if "$build/headless-run" --frames 5 --png "nonsense" 2> /dev/null; then exit 1; fi
echo ok
