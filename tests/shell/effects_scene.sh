#!/usr/bin/env bash
# The demo's screen-effects scene, played straight from a patch START: the quake and the
# ripple move the night sky, the pulse tints it, the sepia frame darkens its edges, each
# seen in a frame the runner writes, against the clear sky after the scene.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/demo_scene.inc"
scratch_dir
demo_scene_game effects
# Frames of 15 ms: the quake from about frame 22 to 70, the ripple to 255, the pulse
# alone to 390, the framed sky from 430 to 525; the sky is clear again by 600.
play_scene 131 --frames 700 --png "40:$tmp/quake.png" --png "150:$tmp/ripple.png" \
  --png "480:$tmp/framed.png" --png "700:$tmp/clear.png"
PYTHONPATH=$here python3 - "$tmp" <<'PY'
import sys
from png_pixels import frames
tmp = sys.argv[1]
clear, quake, ripple, framed = frames(tmp, 'clear', 'quake', 'ripple', 'framed')
def moved(img):
    return sum(1 for y in range(0, 720, 4) for x in range(0, 1280, 4) if img[y][x] != clear[y][x])
corner = framed[4][4]
print(f'quake {moved(quake)}, ripple {moved(ripple)} pixels moved; framed corner {corner}, clear {clear[4][4]}')
near = lambda p, q: all(abs(a - b) <= 3 for a, b in zip(p, q))
ok = moved(quake) > 5000 and moved(ripple) > 5000 and near(corner, (58, 40, 22)) and not near(clear[4][4], (58, 40, 22))
sys.exit(0 if ok else 1)
PY
echo ok
