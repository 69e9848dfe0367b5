#!/usr/bin/env bash
# The backlog of the demo: after two lines of the story the wheel turned up opens it over
# the scene, the wheel turned down at its end closes it, Page Up opens it again and Space
# closes it; the scene comes back each time and the story goes on.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/story_game.inc"

{
  echo "120 key Return tap"
  echo "240 key Return tap"
  echo "380 mouse 640 300"
  echo "400 wheel 1"
  echo "470 wheel -1"
  echo "560 key PageUp tap"
  echo "640 key Space tap"
} > "$tmp/backlog.in"
"$build/headless-run" --frames 720 --input "$tmp/backlog.in" \
  --png 398:"$tmp/scene.png" --png 440:"$tmp/wheel.png" --png 520:"$tmp/closed.png" \
  --png 600:"$tmp/key.png" --png 710:"$tmp/back.png" > "$tmp/backlog.out"
if [ -s "$tmp/backlog.out" ]; then echo "unexpected boxes"; cat "$tmp/backlog.out"; exit 1; fi

python3 - "$here" "$tmp" <<'P'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import share
t = sys.argv[2]
for shot in ("wheel", "key"):
    if share(t + "/scene.png", t + "/%s.png" % shot) < 0.5:
        sys.exit("the backlog did not cover the scene (%s)" % shot)
if share(t + "/wheel.png", t + "/key.png") > 0.05:
    sys.exit("the backlog looked different when opened by key")
for shot in ("closed", "back"):
    if share(t + "/scene.png", t + "/%s.png" % shot) > 0.2:
        sys.exit("the scene did not come back (%s)" % shot)
P
echo ok
