#!/usr/bin/env bash
# The demo's transition scene, played straight from a patch START and at about a third of
# its pace (its durations and pauses cut, so that a sanitizer build gets through it in
# time): every type runs in turn and the scene returns, without a box. Midway through the
# pattern dissolve the picture holds pixels of both backgrounds.
set -euo pipefail
build=$1
src=$2
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONPATH=$here
. "$here/demo_scene.inc"
scratch_dir
sed -E -e 's/, (600|900), ([0-9]+)$/, 300, \2/' -e 's/, 1200, 0$/, 400, 0/' -e 's/, 3000, 0$/, 900, 0/' -e 's/, 2400, 0$/, 800, 0/' \
  -e 's/TIMER_START 4$/TIMER_START 1/' "$src/demo/scripts/transitions.txt" > "$tmp/transitions.txt"
"$build/kes-asm" "$tmp/transitions.txt" "$tmp/transitions.kes"
demo_scene_game --with "$tmp/transitions.kes" transitions 'VAR 1, 114, 0, 1'
cd "$tmp/game"

# The pattern dissolve is the eighth type after the first fade: it starts at frame 219
# and is half way through its 20 frames at frame 229.
"$build/headless-run" --frames 1600 --vars "$tmp/vars.txt" --png "229:$tmp/dissolve.png" \
  > "$tmp/out.txt"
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
