#!/usr/bin/env bash
# A scene as a player sees it: a background and two characters, one a still picture and
# one an animation plane with a playing cell, made with kel-make and anm-make, played by
# the headless runner and written as PNG. Probe pixels on the background, on each
# character, on their overlap, on masked-out corners and on half-masked bands must be
# what the pictures and the blend rule give.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
mkdir -p "$tmp/game" "$tmp/src"
cd "$tmp/src"

# The pictures, and the probes with what each must show, come from one description.
cat > scene.py <<'P'
import struct, sys, zlib
from png_pixels import pixel, read_png

# Background: a gradient that tells every position apart.
def bg(x, y): return (x * 255 // 1279, y * 255 // 719, 90)
# Character A (still, layer 1 on top): 400 x 300 at (100, 50). Mask 255, a 40 x 40
# top-left corner 0, rows 250.. at 128.
A = dict(x=100, y=50, w=400, h=300, rgb=(20, 220, 60))
def mask_a(x, y):
    if x < 40 and y < 40: return 0
    return 128 if y >= 250 else 255
# Character B (plane, layer 2 below A): base frame 200 x 240 at (420, 200), and one cell
# 50 x 40 placed at (60, 30) of the picture. Mask 255, a 30 x 30 bottom-right corner 0,
# columns 0..19 at 64.
B = dict(x=420, y=200, w=200, h=240, rgb=(240, 200, 20))
CELL = dict(x=60, y=30, w=50, h=40, rgb=(10, 20, 230))
def mask_b(x, y):
    if x >= 170 and y >= 210: return 0
    return 64 if x < 20 else 255

def png(path, w, h, pixel, grey=False):
    rows = b''
    for y in range(h):
        rows += b'\0' + b''.join(bytes([pixel(x, y)]) if grey else bytes(pixel(x, y)) for x in range(w))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    ihdr = struct.pack('>IIBBBBB', w, h, 8, 0 if grey else 2, 0, 0, 0)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(rows)) +
                           chunk(b'IEND', b''))

# The blend rule: c1 + (c2 - c1) x a / 256 with a mask byte m giving a = m + 1 (0 stays 0).
def mix(c1, c2, m):
    a = m + 1 if m else 0
    return tuple((p * 256 + (q - p) * a) >> 8 for p, q in zip(c1, c2))

def expected(x, y):
    c = bg(x, y)
    bx, by = x - B['x'], y - B['y']
    if 0 <= bx < B['w'] and 0 <= by < B['h']:
        inside_cell = 0 <= bx - CELL['x'] < CELL['w'] and 0 <= by - CELL['y'] < CELL['h']
        c = mix(c, CELL['rgb'] if inside_cell else B['rgb'], mask_b(bx, by))
    ax, ay = x - A['x'], y - A['y']
    if 0 <= ax < A['w'] and 0 <= ay < A['h']:
        c = mix(c, A['rgb'], mask_a(ax, ay))
    return c

PROBES = [
    ('background top-left', 5, 5), ('background right', 1270, 30), ('background bottom', 800, 700),
    ('A body', 300, 150), ('A masked corner', 110, 60), ('A half-masked band', 250, 320),
    ('B body', 560, 420), ('B masked corner', 615, 435), ('B quarter-masked columns', 430, 420),
    ('B cell', 500, 250), ('A over B', 450, 260), ('A band over B', 450, 330),
]

if sys.argv[1] == 'make':
    png('bgt.png', 1280, 720, bg)
    png('cha.png', A['w'], A['h'], lambda x, y: A['rgb'])
    png('cha_m.png', A['w'], A['h'], mask_a, grey=True)
    png('chb.png', B['w'], B['h'], lambda x, y: B['rgb'])
    png('chb_cell.png', CELL['w'], CELL['h'], lambda x, y: CELL['rgb'])
    png('chb_m.png', B['w'], B['h'], mask_b, grey=True)
else:
    w, h, rows = read_png(sys.argv[2])
    assert (w, h) == (1280, 720), (w, h)
    bad = 0
    for what, x, y in PROBES:
        got, want = pixel(rows, x, y), expected(x, y)
        if got != want:
            print(f'{what} ({x}, {y}): {got}, expected {want}')
            bad += 1
    sys.exit(1 if bad else 0)
P
PYTHONPATH=$here python3 scene.py make
"$build/kel-make" kel bgt.kel bgt.png
"$build/kel-make" kel cha.kel cha.png
"$build/kel-make" msk cha.msk --from grey cha_m.png
"$build/kel-make" kel chb.kel chb.png --at 60,30 chb_cell.png
"$build/kel-make" msk chb.msk --from grey chb_m.png
cat > chb.txt <<'A'
name chb
anim 0
cell 1 60000
A
"$build/anm-make" chb.anm chb.txt

cat > start.txt <<'S'
    BG_LOAD 0, 0, 0, 0, "bgt"
    LAYER_LOAD 0, 100, 50, 0, 0, 0, "cha"
    PLANE_LOAD 2, 420, 200, 0, "chb"
    PLANE_OBJECT_START 2, 0, 0
    TRANSITION 0, 0, 0
    VAR 1, 10, 0, 1
loop:
    TIMER_START 10
    TIMER_WAIT 0
    JUMP @loop
S
"$build/kes-asm" start.txt start.kes
"$build/arc-pack" "$tmp/game/TAM.ARC" start.kes >/dev/null
# CHIP+.ARC is the patch archive every picture name looks in first.
"$build/arc-pack" "$tmp/game/CHIP+.ARC" bgt.kel cha.kel cha.msk chb.kel chb.msk chb.anm >/dev/null
cp "$build/demo/game/CHIP.ARC" "$tmp/game/"  # the system images every game holds
"$build/install-game" "$tmp/game" >/dev/null

"$build/headless-run" --frames 10 --vars "$tmp/vars.txt" --png "10:$tmp/frame.png" > "$tmp/out.txt"
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; cat "$tmp/out.txt"; exit 1; }
grep -qx '10=1' "$tmp/vars.txt" || { echo "the script did not run past the scene"; cat "$tmp/vars.txt"; exit 1; }
PYTHONPATH=$here python3 scene.py check "$tmp/frame.png"
echo ok
