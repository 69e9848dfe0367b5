#!/usr/bin/env bash
# The demo's movie scene, played straight from a patch START: the movie made by the demo's
# build fills the screen and moves, its chord is heard, it then plays on as the
# background, and the night sky comes back at the scene's end.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/demo_scene.inc"
scratch_dir
demo_scene_game movie
# Frames of 15 ms: the full-screen movie runs to about frame 400, the background movie to
# about 670, and the sky's transition ends by 720.
play_scene 132 --frames 760 --wav "$tmp/out.wav" \
  --png "100:$tmp/a.png" --png "140:$tmp/b.png" --png "560:$tmp/bg.png" --png "760:$tmp/sky.png"
PYTHONPATH=$here python3 - "$tmp" <<'PY'
import math, struct, sys, wave
from png_pixels import frames
tmp = sys.argv[1]
a, b, bg, sky = frames(tmp, 'a', 'b', 'bg', 'sky', step=8)
def differ(p, q):
    return sum(1 for rp, rq in zip(p, q) for x, y in zip(rp, rq) if sum(abs(i - j) for i, j in zip(x, y)) > 30)
cells = len(a) * len(a[0])
colours = len({px for row in a for px in row})
moved, background, back = differ(a, b), differ(bg, sky), differ(a, sky)
with wave.open(f'{tmp}/out.wav') as w:
    pcm = w.readframes(w.getnframes())
left = struct.unpack(f'<{len(pcm) // 2}h', pcm)[0::2]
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
