#!/usr/bin/env bash
# The demo's sparks scene, played straight from a patch START: rings, bursts of sparks and
# glints over the night sky, seen in a frame the runner writes while they play, against
# the clear sky after the scene.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
cp -r "$build/demo/game" "$tmp/game"
cat > "$tmp/start.txt" <<'S'
    CALL_SCRIPT "sparks"
idle:
    TIMER_START 10
    TIMER_WAIT 0
    JUMP @idle
S
"$build/kes-asm" "$tmp/start.txt" "$tmp/start.kes"
"$build/arc-pack" "$tmp/game/TAM+.ARC" "$tmp/start.kes" >/dev/null
"$build/install-game" "$tmp/game" >/dev/null
# Frames of 15 ms: the animations play from about frame 35 to 235, the glints fade until
# about 275; the sky is clear by 330.
"$build/headless-run" --frames 400 --vars "$tmp/vars.txt" --png "200:$tmp/burst.png" --png "400:$tmp/clear.png" \
  > "$tmp/out.txt"
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; cat "$tmp/out.txt"; exit 1; }
grep -qx '131=1' "$tmp/vars.txt" || { echo "the sparks scene did not end"; cat "$tmp/vars.txt"; exit 1; }
PYTHONPATH=$here python3 - "$tmp" <<'PY'
import sys
from png_pixels import read_png
tmp = sys.argv[1]
def pixels(name):
    w, h, rows = read_png(f'{tmp}/{name}.png')
    return [[tuple(r[3 * x:3 * x + 3]) for x in range(w)] for r in rows]
clear, burst = pixels('clear'), pixels('burst')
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
