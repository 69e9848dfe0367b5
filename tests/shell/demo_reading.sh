#!/usr/bin/env bash
# The reading aids on the demo's story, played straight from a patch START: auto mode, skip
# while Ctrl is held, skipping read text on a second play-through, hiding and showing the
# message window, and a pause while the window has lost the focus. The runner's per-frame
# trace of the reading state and a few pixels of the dumped frames are checked, so that
# small changes of timing do not matter.
set -euo pipefail
build=$1
src=$2
. "$(dirname "$0")/story_game.inc"

play() { # NAME FRAMES [runner arguments]: plays "$tmp/NAME.in"
  local name=$1 frames=$2
  shift 2
  "$build/headless-run" --frames "$frames" --input "$tmp/$name.in" --vars "$tmp/$name.vars" \
    --trace "$tmp/$name.trace" "$@" > "$tmp/$name.out"
  if [ -s "$tmp/$name.out" ]; then echo "$name: unexpected boxes"; cat "$tmp/$name.out"; exit 1; fi
}

# Questions on a trace, one line per frame: "FRAME key=value ... text=FIRST CHARACTERS".
export PNG_PIXELS_DIR=$src/tests/shell
ask() { # TRACE QUESTION ARGS...
  python3 - "$@" <<'PY'
import sys, os
sys.path.insert(0, os.environ['PNG_PIXELS_DIR'])
trace, what, args = sys.argv[1], sys.argv[2], sys.argv[3:]
rows = []
for line in open(trace, encoding='utf-8'):
    head, _, text = line.rstrip('\n').partition(' text=')
    parts = head.split()
    row = {'frame': int(parts[0]), 'text': text}
    for p in parts[1:]:
        k, _, v = p.partition('=')
        row[k] = v
    rows.append(row)
def first(pred, after=0):
    for r in rows:
        if r['frame'] >= after and pred(r):
            return r['frame']
    return -1
def at(f):
    return next(r for r in rows if r['frame'] == f)
if what == 'first':        # first frame from AFTER where KEY=VALUE, or -1
    key, value, after = args[0], args[1], int(args[2]) if len(args) > 2 else 0
    print(first(lambda r: r.get(key) == value, after))
elif what == 'text-first': # first frame whose text starts with PREFIX, or -1
    print(first(lambda r: r['text'].startswith(args[0])))
elif what == 'get':        # KEY at FRAME
    r = at(int(args[1]))
    print(r['text'] if args[0] == 'text' else r[args[0]])
elif what == 'count':      # frames FROM..TO where KEY=VALUE
    key, value, lo, hi = args[0], args[1], int(args[2]), int(args[3])
    print(sum(1 for r in rows if lo <= r['frame'] <= hi and r.get(key) == value))
PY
}
fail() { echo "$1"; exit 1; }

# ---- auto mode: F6 once, and the lines go on by themselves up to the choice -------------
echo "100 key F6 tap" > "$tmp/auto.in"
play auto 1500
first_done=$(ask "$tmp/auto.trace" first done 1)
second=$(ask "$tmp/auto.trace" text-first "ねえ")
[ "$first_done" -gt 0 ] && [ "$second" -gt 0 ] || fail "auto: the second line never came"
# The auto delay grows with the line (61 bytes at 55 ms a byte): well over two seconds.
[ $((second - first_done)) -ge 150 ] || fail "auto: the second line came after $((second - first_done)) frames"
[ "$(ask "$tmp/auto.trace" first choice 1)" -gt 0 ] || fail "auto: the choice was never reached"
# Without auto mode the first line waits for the player.
: > "$tmp/still.in"
play still 400
[ "$(ask "$tmp/still.trace" text-first "ねえ")" = -1 ] || fail "still: a line went on by itself"

# ---- skip while Ctrl is held ------------------------------------------------------------
# Messages pass in a frame each and the room's transition is cut; the choice stops it.
printf '60 key Left Ctrl down\n200 key Left Ctrl up\n' > "$tmp/skip.in"
play skip 300
menu=$(ask "$tmp/skip.trace" first choice 1)
[ "$menu" -gt 0 ] && [ "$menu" -le 75 ] || fail "skip: the choice came at frame $menu"
[ "$(ask "$tmp/skip.trace" count trans 1 61 "$menu")" = 0 ] || fail "skip: a transition ran while skipping"
[ "$(ask "$tmp/skip.trace" get skip "$menu")" = 0 ] || fail "skip: skipping went on at the choice"
# Releasing Ctrl stops it: the line shown then waits.
printf '60 key Left Ctrl down\n62 key Left Ctrl up\n' > "$tmp/release.in"
play release 300
[ "$(ask "$tmp/release.trace" get skip 61)" = 1 ] || fail "release: Ctrl did not skip"
[ "$(ask "$tmp/release.trace" count skip 1 63 300)" = 0 ] || fail "release: skipping went on after Ctrl"
[ "$(ask "$tmp/release.trace" get text 63)" = "$(ask "$tmp/release.trace" get text 300)" ] ||
  fail "release: the text went on after Ctrl was released"

# ---- read-skip on a second play-through -------------------------------------------------
# The first run reads the lines before the choice and the sea's branch; F7 on unread text
# does nothing. The system save it writes at the end keeps the read flags.
export XDG_DATA_HOME=$tmp/data-reread
{
  echo "60 key F7 tap"
  for ((f = 120; f <= 900; f += 60)); do echo "$f key Return tap"; done
  echo "960 key Down tap"
  echo "1000 key Return tap"
  for ((f = 1060; f <= 1900; f += 60)); do echo "$f key Return tap"; done
} > "$tmp/read1.in"
pngs=()
for ((f = 150; f <= 500; f += 10)); do pngs+=(--png "$f:$tmp/read1-$f.png"); done
play read1 2000 "${pngs[@]}"
grep -qx '121=1' "$tmp/read1.vars" || fail "read1: the sea's branch did not run"
# The speakers' faces leave the name and the text clear: just left of the text, below the
# name, the frames of Ren's line and of Mei's (whose face is the widest) look alike.
ren=-1 mei=-1
for ((f = 150; f <= 500; f += 10)); do
  t=$(ask "$tmp/read1.trace" get text $f)
  [ "$(ask "$tmp/read1.trace" get done $f)" = 1 ] && [ "$(ask "$tmp/read1.trace" get shown $f)" = 1 ] || continue
  case $t in いいね*) ren=$f ;; 日曜日*) mei=$f ;; esac
done
[ "$ren" -gt 0 ] && [ "$mei" -gt 0 ] || fail "read1: no frames of Ren's and Mei's lines ($ren, $mei)"
python3 - "$tmp/read1-$ren.png" "$tmp/read1-$mei.png" <<'PY' || fail "read1: a face lies over the window's text"
import sys, os
sys.path.insert(0, os.environ['PNG_PIXELS_DIR'])
from png_pixels import read_png
a, b = (read_png(p)[2] for p in sys.argv[1:3])
for y in range(596, 716):
    assert a[y][250 * 3:268 * 3] == b[y][250 * 3:268 * 3], y
PY
[ "$(ask "$tmp/read1.trace" count skip 1 1 2000)" = 0 ] || fail "read1: F7 skipped unread text"
# Second run: F7 skips the read lines up to the choice; the film's lines are unread, so
# skipping that resumes after the answer stops at its first line.
printf '60 key F7 tap\n150 key Down tap\n165 key Down tap\n180 key Return tap\n' > "$tmp/read2.in"
play read2 400
menu=$(ask "$tmp/read2.trace" first choice 1)
[ "$menu" -gt 0 ] && [ "$menu" -le 75 ] || fail "read2: read text was not skipped (choice at $menu)"
[ "$(ask "$tmp/read2.trace" get skip "$menu")" = 0 ] || fail "read2: skipping went on at the choice"
film=$(ask "$tmp/read2.trace" text-first "見たかった")
[ "$film" -gt 0 ] || fail "read2: the film's branch was not taken"
[ "$(ask "$tmp/read2.trace" get text 400)" = "$(ask "$tmp/read2.trace" get text "$film")" ] ||
  fail "read2: the unread line was skipped"
[ "$(ask "$tmp/read2.trace" count skip 1 "$((film + 1))" 400)" = 0 ] || fail "read2: skipping went on at unread text"
export XDG_DATA_HOME=$tmp/data

# ---- hide and show ----------------------------------------------------------------------
# Space hides the window; a decide while hidden does not advance; Space shows it again
# with its text intact. F4 and the pad's b do the same, the pad's a is a decide.
{
  echo "100 key Space tap"
  echo "130 key Return tap"
  echo "160 key Space tap"
  echo "200 key F4 tap"
  echo "230 pad a tap"
  echo "260 pad b tap"
} > "$tmp/hide.in"
play hide 300 --png 98:"$tmp/before.png" --png 120:"$tmp/hidden.png" --png 180:"$tmp/again.png" \
  --png 290:"$tmp/padshown.png"
for f in 100 200; do
  [ "$(ask "$tmp/hide.trace" get hidden $f)" = 1 ] || fail "hide: frame $f did not hide the window"
done
for f in 160 260; do
  [ "$(ask "$tmp/hide.trace" get hidden $f)" = 0 ] || fail "hide: frame $f did not show the window"
done
[ "$(ask "$tmp/hide.trace" get text 290)" = "$(ask "$tmp/hide.trace" get text 99)" ] ||
  fail "hide: a decide while hidden advanced the text"
[ "$(ask "$tmp/hide.trace" get shown 290)" = 1 ] || fail "hide: the message ended"
python3 - "$tmp" <<'PY' || fail "hide: the window's pictures are wrong"
import sys, os
sys.path.insert(0, os.environ['PNG_PIXELS_DIR'])
from png_pixels import read_png
tmp = sys.argv[1]
def region(name):
    # The first text line and the window's frame below it.
    _, _, rows = read_png(os.path.join(tmp, name))
    return [rows[y][270 * 3:830 * 3] for y in range(596, 640)]
before, hidden, again, pad = (region(n) for n in ('before.png', 'hidden.png', 'again.png', 'padshown.png'))
assert hidden != before, 'the window stayed on screen while hidden'
assert again == before, 'the text layer came back changed'
assert pad == before, 'the pad b did not bring the same window back'
PY

# ---- focus lost: the reveal stops and goes on where it was ------------------------------
printf '56 focus lost\n150 focus gained\n' > "$tmp/focus.in"
play focus 300
bytes() { ask "$tmp/focus.trace" get bytes "$1" | cut -d/ -f1; }
[ "$(ask "$tmp/focus.trace" get win 100)" = 0 ] || fail "focus: the window stayed active"
[ "$(bytes 60)" = "$(bytes 149)" ] || fail "focus: the reveal went on while inactive"
[ $(($(bytes 152) - $(bytes 149))) -le 8 ] || fail "focus: the reveal jumped on return"
[ "$(bytes 152)" -gt "$(bytes 149)" ] || fail "focus: the reveal did not go on"
echo ok
