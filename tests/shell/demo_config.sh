#!/usr/bin/env bash
# The config screen in the demo: F1 opens it over a waiting message, a click on LETTERBOX
# changes the fit mode (its option lights), the TEXT tab turns the page, and the cancel key
# brings the message back.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/story_game.inc"

{
  echo "40 mouse 640 300"
  echo "120 button left tap"
  echo "200 key F1 tap"
  echo "300 mouse 540 235"
  echo "310 button left tap"
  echo "340 mouse 316 114"
  echo "350 button left tap"
  echo "400 mouse 700 250"
  echo "420 key Space tap"
} > "$tmp/config.in"
"$build/headless-run" --frames 480 --input "$tmp/config.in" --trace "$tmp/config.trace" \
  --png 199:"$tmp/before.png" --png 290:"$tmp/open.png" --png 330:"$tmp/letterbox.png" --png 410:"$tmp/text.png" \
  > "$tmp/config.out"
if [ -s "$tmp/config.out" ]; then echo "unexpected boxes"; cat "$tmp/config.out"; exit 1; fi
grep -q '^199 shown=1 wait=1' "$tmp/config.trace" || { echo "no waiting message before F1"; exit 1; }
grep -q '^479 shown=1 wait=1' "$tmp/config.trace" || { echo "the message did not come back"; sed -n 478,480p "$tmp/config.trace"; exit 1; }

python3 - "$here" "$tmp" <<'P'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_png
def px(name, x, y):
    w, h, rows = read_png(sys.argv[2] + "/" + name)
    return tuple(rows[y][3 * x:3 * x + 3])
lit = (90, 130, 210)
def near(a, b):
    return all(abs(p - q) <= 12 for p, q in zip(a, b))
checks = [
    ("the DISPLAY tab is the page shown", near(px("open.png", 170, 106), lit)),
    ("TEXT is not", not near(px("open.png", 320, 106), lit)),
    ("the picture changed when F1 opened the screen", px("before.png", 170, 106) != px("open.png", 170, 106)),
    ("LETTERBOX lit after its click", px("letterbox.png", 539, 235) != px("open.png", 539, 235)),
    ("the TEXT page after its tab", near(px("text.png", 320, 106), lit)),
]
bad = [what for what, ok in checks if not ok]
if bad:
    print("; ".join(bad))
    sys.exit(1)
P
echo ok
