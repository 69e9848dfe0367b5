#!/usr/bin/env bash
# The demo's screen-effects scene, played straight from a patch START: the quake and the
# ripple move the night sky, the pulse tints it, the sepia frame darkens its edges, each
# seen in a frame the runner writes, against the clear sky after the scene.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
cp -r "$build/demo/game" "$tmp/game"
cat > "$tmp/start.txt" <<'S'
    CALL_SCRIPT "effects"
idle:
    TIMER_START 10
    TIMER_WAIT 0
    JUMP @idle
S
"$build/kes-asm" "$tmp/start.txt" "$tmp/start.kes"
"$build/arc-pack" "$tmp/game/TAM+.ARC" "$tmp/start.kes" >/dev/null
"$build/install-game" "$tmp/game" >/dev/null
# Frames of 15 ms: the quake from about frame 22 to 70, the ripple to 255, the pulse
# alone to 390, the framed sky from 430 to 525; the sky is clear again by 600.
"$build/headless-run" --frames 700 --vars "$tmp/vars.txt" --png "40:$tmp/quake.png" --png "150:$tmp/ripple.png" \
  --png "480:$tmp/framed.png" --png "700:$tmp/clear.png" > "$tmp/out.txt"
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; cat "$tmp/out.txt"; exit 1; }
grep -qx '131=1' "$tmp/vars.txt" || { echo "the effects scene did not end"; cat "$tmp/vars.txt"; exit 1; }
PYTHONPATH=$here python3 - "$tmp" <<'PY'
import sys
from png_pixels import read_png
tmp = sys.argv[1]
def pixels(name):
    w, h, rows = read_png(f'{tmp}/{name}.png')
    return [[tuple(r[3 * x:3 * x + 3]) for x in range(w)] for r in rows]
clear, quake, ripple, framed = (pixels(n) for n in ('clear', 'quake', 'ripple', 'framed'))
def moved(img):
    return sum(1 for y in range(0, 720, 4) for x in range(0, 1280, 4) if img[y][x] != clear[y][x])
corner = framed[4][4]
print(f'quake {moved(quake)}, ripple {moved(ripple)} pixels moved; framed corner {corner}, clear {clear[4][4]}')
near = lambda p, q: all(abs(a - b) <= 3 for a, b in zip(p, q))
ok = moved(quake) > 5000 and moved(ripple) > 5000 and near(corner, (58, 40, 22)) and not near(clear[4][4], (58, 40, 22))
sys.exit(0 if ok else 1)
PY
echo ok
