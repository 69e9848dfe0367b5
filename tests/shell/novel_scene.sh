#!/usr/bin/env bash
# The demo's novel-mode passage played from a patch START with a click every 60 frames:
# the text is written over the whole screen, page after page, and the passage returns to
# the window with its buttons drawn; no box. Pictures: the first message on the page, the
# third line of the page below it, and the window's buttons at the end.
set -euo pipefail
build=$1
src=$2
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONPATH=$here
. "$here/demo_scene.inc"
scratch_dir
demo_scene_game novel 'VAR 1, 131, 0, 1'
cd "$tmp/game"
fail() { echo "$1"; exit 1; }

{
  echo "10 mouse 640 300"
  for f in $(seq 200 60 860); do echo "$f button left tap"; done
} > "$tmp/click.in"
"$build/headless-run" --frames 960 --input "$tmp/click.in" --vars "$tmp/vars.txt" --trace "$tmp/trace.txt" \
  --png "190:$tmp/first.png" --png "370:$tmp/third.png" --png "845:$tmp/window.png" > "$tmp/out.txt"
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; cat "$tmp/out.txt"; exit 1; }
grep -qx '130=1' "$tmp/vars.txt" || { cat "$tmp/vars.txt"; fail "the passage did not reach its end"; }
grep -qx '131=1' "$tmp/vars.txt" || fail "the passage did not return"
grep -q 'text=新しい' "$tmp/trace.txt" || fail "the new page was never shown"
python3 - "$tmp/first.png" "$tmp/third.png" "$tmp/window.png" <<'P'
import sys
from png_pixels import read_png, pixel

def brightest(rows, x0, y0, x1, y1):
    return max(max(pixel(rows, x, y)) for y in range(y0, y1) for x in range(x0, x1, 2))

_, _, first = read_png(sys.argv[1])
_, _, third = read_png(sys.argv[2])
_, _, window = read_png(sys.argv[3])
# The first line at the top of the page, in white over the darkened room; nothing below.
assert brightest(first, 38, 36, 400, 60) > 200, "no text on the first line"
assert brightest(first, 38, 80, 400, 130) < 160, "text below the first message"
# Two more messages later the first line is still there and the page has grown.
assert brightest(third, 38, 36, 400, 60) > 200, "the first line left the page"
assert brightest(third, 38, 69, 400, 160) > 200, "the next messages are not on the page"
# Back in the window: its buttons are drawn at its right (the demo style's column of ten).
win_x, win_y = 232, 554
assert brightest(window, win_x + 862, win_y + 14, win_x + 1040, win_y + 160) > 200, "no buttons on the window"
P
echo ok
