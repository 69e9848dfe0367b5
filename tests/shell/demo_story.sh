#!/usr/bin/env bash
# The demo's story, played straight from a patch START: its messages are advanced and an
# answer of its choice is taken with the keys, then with the pad alone, then with a mouse
# click on the answer; each run must take its own branch and reach the end of the story.
set -euo pipefail
build=$1
. "$(dirname "$0")/story_game.inc"

# A decide every 60 frames: one ends a message, or first completes a message still being
# revealed; decides during a transition cut it short, and while the choice is up with no
# answer highlighted they do nothing. The five lines before the choice are through well
# before frame 900; the answer is moved to at 960 and taken at 1000; the lines of the
# branch and the end follow.
decides() { # WHAT FROM TO
  for ((f = $2; f <= $3; f += 60)); do echo "$f $1"; done
}
play() { # NAME: plays "$tmp/NAME.in", writes "$tmp/NAME.vars"
  "$build/headless-run" --frames 2000 --input "$tmp/$1.in" --vars "$tmp/$1.vars" > "$tmp/$1.out"
  if [ -s "$tmp/$1.out" ]; then echo "$1: unexpected boxes"; cat "$tmp/$1.out"; exit 1; fi
}
expect() { # NAME ANSWER: the branch of ANSWER ran, and only it, and the story ended
  local vars=$tmp/$1.vars
  grep -qx "110=$2" "$vars" || { echo "$1: answer $2 was not taken"; cat "$vars"; exit 1; }
  for b in 1 2 3; do
    if [ "$b" = "$2" ]; then
      grep -qx "12$b=1" "$vars" || { echo "$1: branch $b did not run"; cat "$vars"; exit 1; }
    elif grep -q "^12$b=" "$vars"; then
      echo "$1: branch $b ran as well"; cat "$vars"; exit 1
    fi
  done
  grep -qx '111=1' "$vars" || { echo "$1: the story did not reach its end"; cat "$vars"; exit 1; }
  grep -qx '112=1' "$vars" || { echo "$1: the story did not return to START"; cat "$vars"; exit 1; }
}

# Keys: Return advances and picks, Down moves (the first Down highlights the first answer).
{
  decides "key Return tap" 60 900
  echo "960 key Down tap"
  echo "975 key Down tap"
  decides "key Return tap" 1000 1900
} > "$tmp/keys.in"
play keys
expect keys 2

# Without an answer highlighted a decide takes nothing: the story waits at its choice.
decides "key Return tap" 60 1900 > "$tmp/wait.in"
play wait
if grep -q '^110=' "$tmp/wait.vars" || grep -q '^111=' "$tmp/wait.vars"; then
  echo "wait: the choice was passed without an answer"; cat "$tmp/wait.vars"; exit 1
fi

# The pad alone (the installer switches its use on in the display settings): a decides,
# the direction pad moves.
grep -q '"JoyPad"=dword:00000002' "$tmp/config/tamberly/registry.reg"
{
  decides "pad a tap" 60 900
  echo "950 pad dpdown tap"
  echo "965 pad dpdown tap"
  echo "980 pad dpdown tap"
  decides "pad a tap" 1000 1900
} > "$tmp/pad.in"
play pad
expect pad 3

# The mouse: the pointer on the first answer and a click takes it.
{
  decides "key Return tap" 60 900
  echo "950 mouse 600 190"
  echo "955 mouse 640 200"
  echo "1000 button left tap"
  decides "key Return tap" 1060 1900
} > "$tmp/mouse.in"
play mouse
expect mouse 1
echo ok
