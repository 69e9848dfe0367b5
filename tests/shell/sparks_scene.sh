#!/usr/bin/env bash
# The demo's sparks scene, played straight from a patch START: rings, bursts of sparks and
# glints over the night sky, seen in a frame the runner writes while they play, against
# the clear sky after the scene.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/demo_scene.inc"
scratch_dir
demo_scene_game sparks
# Frames of 15 ms: the animations play from about frame 35 to 235, the glints fade until
# about 275; the sky is clear by 330.
play_scene 131 --frames 400 --png "200:$tmp/burst.png" --png "400:$tmp/clear.png"
PYTHONPATH=$here python3 - "$tmp" <<'PY'
import sys
from png_pixels import frames
tmp = sys.argv[1]
clear, burst = frames(tmp, 'clear', 'burst')
def count(img, box, test):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(img[y][x], clear[y][x]))
brighter = lambda p, c: sum(p) > sum(c) + 60
rings = sum(count(burst, (x, y, x + 128, y + 128), brighter) for x, y in ((256, 200), (576, 120), (896, 200), (576, 330)))
glints = sum(count(burst, (x, y, x + 48, y + 48), brighter) for x, y in ((40, 40), (1192, 40), (40, 400), (1192, 400)))
elsewhere = count(burst, (0, 560, 1280, 720), lambda p, c: p != c)
print(f'rings and sparks {rings}, glints {glints}, changed below {elsewhere}')
sys.exit(0 if rings > 400 and glints > 8 and elsewhere == 0 else 1)
PY
echo ok
