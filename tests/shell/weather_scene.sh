#!/usr/bin/env bash
# The demo's weather scene, played straight from a patch START: snow over the night sky,
# then rain, then fog with the fairy's sparkles, each seen in a frame the runner writes,
# against the clear sky after the scene.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
cp -r "$build/demo/game" "$tmp/game"
cat > "$tmp/start.txt" <<'S'
    CALL_SCRIPT "weather"
idle:
    TIMER_START 10
    TIMER_WAIT 0
    JUMP @idle
S
"$build/kes-asm" "$tmp/start.txt" "$tmp/start.kes"
"$build/arc-pack" "$tmp/game/TAM+.ARC" "$tmp/start.kes" >/dev/null
"$build/install-game" "$tmp/game" >/dev/null
# Frames of 15 ms: the snow falls from about frame 35 to 235, the rain from 275 to 475,
# the fog and the fairy from 475 to 740; the sky is clear again by 800.
"$build/headless-run" --frames 900 --vars "$tmp/vars.txt" --png "150:$tmp/snow.png" --png "400:$tmp/rain.png" \
  --png "560:$tmp/fog.png" --png "900:$tmp/clear.png" > "$tmp/out.txt"
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; cat "$tmp/out.txt"; exit 1; }
grep -qx '130=1' "$tmp/vars.txt" || { echo "the weather scene did not end"; cat "$tmp/vars.txt"; exit 1; }
PYTHONPATH=$here python3 - "$tmp" <<'PY'
import sys
from png_pixels import read_png
tmp = sys.argv[1]
def pixels(name):
    w, h, rows = read_png(f'{tmp}/{name}.png')
    return [[tuple(r[3 * x:3 * x + 3]) for x in range(w)] for r in rows]
clear, snow, rain, fog = (pixels(n) for n in ('clear', 'snow', 'rain', 'fog'))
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
