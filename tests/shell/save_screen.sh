#!/usr/bin/env bash
# The save screen of the demo: F2 while a message waits opens it over the scene, three
# Downs bring the cursor to slot 1 (close, config page 2, slot 1), Return saves there at
# once, Space closes the screen and the story goes on. The file is there, the slot frame
# is lit under the cursor, the new save shows its thumbnail, and the scene comes back.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/story_game.inc"

{
  echo "120 key Return tap"
  echo "240 key Return tap"
  echo "400 key F2 tap"
  echo "450 key Down tap"
  echo "465 key Down tap"
  echo "480 key Down tap"
  echo "520 key Return tap"
  echo "600 key Space tap"
} > "$tmp/save.in"
"$build/headless-run" --frames 700 --input "$tmp/save.in" --trace "$tmp/save.trace" \
  --png 398:"$tmp/scene.png" --png 440:"$tmp/open.png" --png 500:"$tmp/lit.png" --png 580:"$tmp/saved.png" --png 680:"$tmp/back.png" \
  > "$tmp/save.out"
if [ -s "$tmp/save.out" ]; then echo "unexpected boxes"; cat "$tmp/save.out"; exit 1; fi
file=$(cd "$saves" && ls save001.* 2>/dev/null || true)
[ -n "$file" ] || { echo "nothing saved into slot 1"; ls -la "$saves"; exit 1; }

python3 - "$here" "$tmp" <<'P'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_png, share
t = sys.argv[2]
def pixel(path, x, y):
    _, _, p = read_png(path)
    return tuple(p[y][3 * x:3 * x + 3])
if share(t + "/scene.png", t + "/open.png") < 0.5:
    sys.exit("the screen did not cover the scene")
# Slot 1's frame border: the plain frame, then the lit one under the cursor.
plain, lit = pixel(t + "/open.png", 322, 288), pixel(t + "/lit.png", 322, 288)
if plain == lit or lit != (255, 236, 160):
    sys.exit("slot 1 is not lit under the cursor: %s then %s" % (plain, lit))
# The new save shows the scene's thumbnail where the empty slot was dark.
if pixel(t + "/open.png", 400, 280) == pixel(t + "/saved.png", 400, 280):
    sys.exit("no thumbnail in slot 1 after saving")
if share(t + "/scene.png", t + "/back.png") > 0.2:
    sys.exit("the scene did not come back")
P
echo ok
