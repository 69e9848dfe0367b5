#!/usr/bin/env bash
# The demo's transition scene, played straight from a patch START: every type runs in turn
# and the scene returns, without a box, in about the time its transitions take. Midway
# through the pattern dissolve the picture holds pixels of both backgrounds.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONPATH=$here
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
cp -r "$build/demo/game" "$tmp/game"
cat > "$tmp/start.txt" <<'S'
    CALL_SCRIPT "transitions"
    VAR 1, 114, 0, 1
idle:
    TIMER_START 10
    TIMER_WAIT 0
    JUMP @idle
S
"$build/kes-asm" "$tmp/start.txt" "$tmp/start.kes"
"$build/arc-pack" "$tmp/game/TAM+.ARC" "$tmp/start.kes" >/dev/null
"$build/install-game" "$tmp/game" >/dev/null
cd "$tmp/game"

# The pattern dissolve is the eighth type: it starts after 600 ms of the first fade and
# seven rounds of 900 + 400 ms (one of them 1200), so at about 10.0 s, and is half way 450
# ms later.
"$build/headless-run" --frames 6000 --vars "$tmp/vars.txt" --png "700:$tmp/dissolve.png" > "$tmp/out.txt"
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; cat "$tmp/out.txt"; exit 1; }
grep -qx '113=1' "$tmp/vars.txt" || { echo "the scene did not reach its end"; cat "$tmp/vars.txt"; exit 1; }
grep -qx '114=1' "$tmp/vars.txt" || { echo "the scene did not return"; cat "$tmp/vars.txt"; exit 1; }
python3 - "$tmp/dissolve.png" <<'P'
import sys
from png_pixels import read_png
w, h, rows = read_png(sys.argv[1])
# A run of a row of the dissolve: at half way some pixels come from each page.
row = [bytes(rows[200][3 * x:3 * x + 3]) for x in range(600, 640)]
if len(set(row)) < 2:
    sys.exit("the pattern dissolve shows one picture only: %r" % (row[:4],))
P
