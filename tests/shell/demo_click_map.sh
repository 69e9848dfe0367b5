#!/usr/bin/env bash
# The demo's town map, played straight from a patch START: a place picked with the pointer
# and one with the keys (variable 136 holds the place, 137 is set when the scene is over),
# and the shortcut bar opened over the map by F12 and closed by the cancel key.
set -euo pipefail
build=$1
src=$2
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONPATH=$here
fail() { echo "$1"; exit 1; }
. "$here/demo_scene.inc"
scratch_dir
demo_scene_game clickmap
cd "$tmp/game"

# The pointer: clicks end the first line (one over no place is no pick), then the park.
{
  echo "40 mouse 640 300"
  for f in 120 140 160 180; do echo "$f button left tap"; done
  echo "220 mouse 220 200"
  echo "222 mouse 222 201"
  echo "240 button left tap"
  for f in 300 320 340; do echo "$f button left tap"; done
} > "$tmp/mouse.in"
"$build/headless-run" --frames 400 --input "$tmp/mouse.in" --vars "$tmp/mouse.vars" > "$tmp/mouse.out"
[ ! -s "$tmp/mouse.out" ] || { echo "unexpected boxes"; cat "$tmp/mouse.out"; exit 1; }
grep -qx '136=1' "$tmp/mouse.vars" || fail "the pointer did not pick the park: $(grep '^13[4-7]=' "$tmp/mouse.vars" | tr '\n' ' ')"
grep -qx '137=1' "$tmp/mouse.vars" || fail "the scene did not end after the pick"

# The keys: Return ends the first line, Right lands on the park and Right again on the
# beach, Return picks it.
{
  for f in 120 140 160 180; do echo "$f key Return tap"; done
  echo "220 key Right tap"
  echo "240 key Right tap"
  echo "260 key Return tap"
  for f in 300 320 340; do echo "$f key Return tap"; done
} > "$tmp/keys.in"
"$build/headless-run" --frames 400 --input "$tmp/keys.in" --vars "$tmp/keys.vars" > "$tmp/keys.out"
grep -qx '136=2' "$tmp/keys.vars" || fail "the keys did not pick the beach: $(grep '^13[4-7]=' "$tmp/keys.vars" | tr '\n' ' ')"

# The shortcut bar over the waiting first line: its band darkens the top of the map while
# it is open; the cancel key gives the map back.
{
  echo "150 key F12 tap"
  echo "220 key Space tap"
} > "$tmp/bar.in"
"$build/headless-run" --frames 300 --input "$tmp/bar.in" --png "140:$tmp/before.png" --png "200:$tmp/open.png" \
  --png "280:$tmp/closed.png" > "$tmp/bar.out"
[ ! -s "$tmp/bar.out" ] || { echo "unexpected boxes"; cat "$tmp/bar.out"; exit 1; }
python3 - "$tmp/before.png" "$tmp/open.png" "$tmp/closed.png" <<'P'
import sys
from png_pixels import read_png
def at(path, x, y):
    w, h, rows = read_png(path)
    return tuple(rows[y][3 * x:3 * x + 3])
before, opened, closed = (at(p, 850, 100) for p in sys.argv[1:4])
if not before[1] > 150: sys.exit("the map is not shown before F12: %r" % (before,))
if not max(opened) < 80: sys.exit("the bar's band is not shown: %r" % (opened,))
if closed != before: sys.exit("the map did not come back: %r against %r" % (closed, before))
P
echo ok
