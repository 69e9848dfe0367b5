#!/usr/bin/env bash
# The demo's movie scene, played straight from a patch START: the movie made by the demo's
# build fills the screen and moves, its chord is heard, it then plays on as the
# background, and the night sky comes back at the scene's end.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
cp -r "$build/demo/game" "$tmp/game"
cat > "$tmp/start.txt" <<'S'
    CALL_SCRIPT "movie"
idle:
    TIMER_START 10
    TIMER_WAIT 0
    JUMP @idle
S
"$build/kes-asm" "$tmp/start.txt" "$tmp/start.kes"
"$build/arc-pack" "$tmp/game/TAM+.ARC" "$tmp/start.kes" >/dev/null
"$build/install-game" "$tmp/game" >/dev/null
# Frames of 15 ms: the full-screen movie runs to about frame 400, the background movie to
# about 670, and the sky's transition ends by 720.
"$build/headless-run" --frames 760 --vars "$tmp/vars.txt" --wav "$tmp/out.wav" \
  --png "100:$tmp/a.png" --png "140:$tmp/b.png" --png "560:$tmp/bg.png" --png "760:$tmp/sky.png" > "$tmp/out.txt"
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; cat "$tmp/out.txt"; exit 1; }
grep -qx '132=1' "$tmp/vars.txt" || { echo "the movie scene did not end"; cat "$tmp/vars.txt"; exit 1; }
PYTHONPATH=$here python3 - "$tmp" <<'PY'
import math, struct, sys, wave
from png_pixels import read_png
tmp = sys.argv[1]
def pixels(name):
    w, h, rows = read_png(f'{tmp}/{name}.png')
    return [[tuple(r[3 * x:3 * x + 3]) for x in range(0, w, 8)] for r in rows[::8]]
a, b, bg, sky = (pixels(n) for n in ('a', 'b', 'bg', 'sky'))
def differ(p, q):
    return sum(1 for rp, rq in zip(p, q) for x, y in zip(rp, rq) if sum(abs(i - j) for i, j in zip(x, y)) > 30)
cells = len(a) * len(a[0])
colours = len({px for row in a for px in row})
moved, background, back = differ(a, b), differ(bg, sky), differ(a, sky)
with wave.open(f'{tmp}/out.wav') as w:
    frames = w.readframes(w.getnframes())
left = struct.unpack(f'<{len(frames) // 2}h', frames)[0::2]
def power(start, n, f):
    s = left[start:start + n]
    re = sum(v * math.cos(2 * math.pi * f * i / 44100) for i, v in enumerate(s))
    im = sum(v * math.sin(2 * math.pi * f * i / 44100) for i, v in enumerate(s))
    return math.hypot(re, im) / n / 32768
chord = power(44100 * 2, 4410, 220.0)
print(f'colours {colours}, moved {moved}/{cells}, background {background}, sky {back}, 220 Hz {chord:.4f}')
ok = colours > 50 and moved > cells // 10 and background > cells // 10 and back > cells // 10 and chord > 0.02
sys.exit(0 if ok else 1)
PY
echo ok
