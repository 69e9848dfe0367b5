#!/usr/bin/env bash
# Quick save and resume: the demo's story is played into its first lines, quick-saved with
# F8 while a message waits, and left; a second start from that save ("/l" with the file's
# name) must show the same scene, the message in its window, and play on to the story's end.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/story_game.inc"

# Two lines advanced; the third is fully shown and waits when F8 is pressed at 400.
{
  echo "120 key Return tap"
  echo "240 key Return tap"
  echo "400 key F8 tap"
} > "$tmp/save.in"
"$build/headless-run" --frames 460 --input "$tmp/save.in" --trace "$tmp/save.trace" \
  --png 398:"$tmp/at-save.png" --png 450:"$tmp/after-save.png" > "$tmp/save.out"
if [ -s "$tmp/save.out" ]; then echo "save run: unexpected boxes"; cat "$tmp/save.out"; exit 1; fi
file=$(cd "$saves" && ls save109.* 2>/dev/null || true)
[ -n "$file" ] || { echo "no quick save in slot 109"; ls -la "$saves"; exit 1; }
grep -q '^398 shown=1 wait=1' "$tmp/save.trace" || { echo "no waiting message at the save"; sed -n 395,400p "$tmp/save.trace"; exit 1; }

# Start again from the save (the name alone: the slot comes from it), and play the story on.
# The remaining lines before the choice are through well before 860 (decides with no
# answer highlighted take nothing), the second answer is moved to and taken.
{
  for ((f = 200; f <= 800; f += 60)); do echo "$f key Return tap"; done
  echo "860 key Down tap"
  echo "875 key Down tap"
  for ((f = 920; f <= 1700; f += 60)); do echo "$f key Return tap"; done
} > "$tmp/load.in"
"$build/headless-run" --frames 1800 --input "$tmp/load.in" --trace "$tmp/load.trace" --vars "$tmp/load.vars" \
  --png 60:"$tmp/resumed.png" -- "/l$file" > "$tmp/load.out"
if [ -s "$tmp/load.out" ]; then echo "load run: unexpected boxes"; cat "$tmp/load.out"; exit 1; fi
grep -q '^60 shown=1 wait=1' "$tmp/load.trace" || { echo "the message did not come back"; sed -n 58,61p "$tmp/load.trace"; exit 1; }
save_text=$(sed -n '398p' "$tmp/save.trace" | sed 's/.* text=//')
load_text=$(sed -n '60p' "$tmp/load.trace" | sed 's/.* text=//')
[ "$save_text" = "$load_text" ] || { echo "other text: '$save_text' / '$load_text'"; exit 1; }
grep -qx '111=1' "$tmp/load.vars" || { echo "the resumed story did not reach its end"; cat "$tmp/load.vars"; exit 1; }

# The picture: the resumed frame matches the frame at the save (the click-wait icon and any
# blinking cell may be in another phase: at most a small part of the screen differs).
PYTHONPATH=$here python3 - "$tmp/at-save.png" "$tmp/resumed.png" <<'P'
import sys
from png_pixels import share
differ = share(sys.argv[1], sys.argv[2], step=1)
if differ > 0.01:
    sys.exit("the resumed picture differs from the saved one in %.2f %% of the pixels" % (differ * 100))
P
echo ok
