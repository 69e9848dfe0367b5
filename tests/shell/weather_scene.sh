#!/usr/bin/env bash
# The demo's weather scene, played straight from a patch START: snow over the night sky,
# then rain, then fog with the fairy's sparkles, each seen in a frame the runner writes,
# against the clear sky after the scene.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/demo_scene.inc"
scratch_dir
demo_scene_game weather
# Frames of 15 ms: the snow falls from about frame 35 to 235, the rain from 275 to 475,
# the fog and the fairy from 475 to 740; the sky is clear again by 800.
play_scene 130 --frames 900 --png "150:$tmp/snow.png" --png "400:$tmp/rain.png" \
  --png "560:$tmp/fog.png" --png "900:$tmp/clear.png"
PYTHONPATH=$here python3 - "$tmp" <<'PY'
import sys
from png_pixels import frames
tmp = sys.argv[1]
clear, snow, rain, fog = frames(tmp, 'clear', 'snow', 'rain', 'fog')
def count(img, test):
    return sum(1 for y in range(0, 720, 2) for x in range(0, 1280, 2) if test(img[y][x], clear[y][x]))
bright = lambda p, c: sum(p) > sum(c) + 150
flakes = count(snow, bright)
drops = count(rain, lambda p, c: sum(p) > sum(c) + 40 and p[2] >= p[0])
mean = lambda img: sum(sum(img[y][x]) for y in range(0, 720, 4) for x in range(0, 1280, 4)) / (320 * 180)
sparkles = count(fog, lambda p, c: p[0] > 235 and p[1] > 220)
print(f'flakes {flakes}, drops {drops}, fog {mean(fog) - mean(clear):.1f} brighter, sparkles {sparkles}')
ok = flakes > 100 and drops > 300 and mean(fog) > mean(clear) + 20 and sparkles > 5
sys.exit(0 if ok else 1)
PY
echo ok
