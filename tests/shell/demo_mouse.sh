#!/usr/bin/env bash
# The demo's story read with the mouse alone: the pointer over the scene, left clicks
# advance the text (the first line waits until the click), and the window's close asks
# before quitting: the runner goes on after the close until the question is answered.
set -euo pipefail
build=$1
src=$2
. "$(dirname "$0")/story_game.inc"
fail() { echo "$1"; exit 1; }

first() { # TRACE PREFIX: first frame whose text starts with PREFIX, or -1
  python3 - "$1" "$2" <<'PY'
import sys
for line in open(sys.argv[1], encoding='utf-8'):
    head, _, text = line.rstrip('\n').partition(' text=')
    if text.startswith(sys.argv[2]):
        print(head.split()[0]); break
else:
    print(-1)
PY
}

{
  echo "40 mouse 640 300"
  echo "300 button left tap"
  echo "302 button left tap"
} > "$tmp/click.in"
"$build/headless-run" --frames 500 --input "$tmp/click.in" --trace "$tmp/click.trace" > "$tmp/click.out"
second=$(first "$tmp/click.trace" "ねえ")
[ "$second" -ge 300 ] && [ "$second" -le 305 ] || fail "click: the second line came at frame $second, before any click"

# The close asks: the game still runs frames after it; answering yes by the mouse quits.
{
  echo "40 mouse 640 300"
  echo "100 close"
  echo "200 mouse 528 465"
  echo "202 mouse 530 466"
  echo "210 button left tap"
} > "$tmp/close.in"
"$build/headless-run" --frames 600 --input "$tmp/close.in" --trace "$tmp/close.trace" > "$tmp/close.out" || true
frames=$(wc -l < "$tmp/close.trace")
[ "$frames" -gt 150 ] || fail "close: the game ended at frame $frames without asking"
[ "$frames" -le 215 ] || fail "close: a yes to the question did not quit"
echo ok
