#!/usr/bin/env bash
# Save and load with the mouse alone: clicks advance the demo's story, the message window's
# SAVE button opens the save screen and a click on slot 1 saves there; a second run opens
# the load screen with the window's LOAD button, clicks slot 1, answers yes in the question
# by clicking, and must come back to the scene as it was at the save.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/story_game.inc"

# The window's buttons (its default place, 232,554, plus the button table's), SAVE and LOAD;
# slot 1 of the screen's sheet (320,224, 174 x 128); the question's yes (its box at 325,177).
save_button="1228 609"
load_button="1136 609"
slot1="407 290"
yes="530 466"

{
  echo "40 mouse 640 300"
  echo "120 button left tap"
  echo "240 button left tap"
  echo "390 mouse $save_button"
  echo "400 button left tap"
  echo "460 mouse $slot1"
  echo "480 button left tap"
} > "$tmp/save.in"
"$build/headless-run" --frames 560 --input "$tmp/save.in" --trace "$tmp/save.trace" \
  --png 388:"$tmp/at-save.png" --png 440:"$tmp/open.png" > "$tmp/save.out"
if [ -s "$tmp/save.out" ]; then echo "save run: unexpected boxes"; cat "$tmp/save.out"; exit 1; fi
grep -q '^388 shown=1 wait=1' "$tmp/save.trace" || { echo "no waiting message before the save"; sed -n 386,389p "$tmp/save.trace"; exit 1; }
file=$(cd "$saves" && ls save001.* 2>/dev/null || true)
[ -n "$file" ] || { echo "nothing saved into slot 1"; ls -la "$saves"; exit 1; }

# Second run: the first line waits for a click, the window's LOAD button opens the screen.
{
  echo "40 mouse 640 300"
  echo "100 mouse $load_button"
  echo "110 button left tap"
  echo "170 mouse $slot1"
  echo "190 button left tap"
  echo "240 mouse $yes"
  echo "242 mouse ${yes% *} $((${yes#* } + 1))"
  echo "250 button left tap"
} > "$tmp/load.in"
"$build/headless-run" --frames 460 --input "$tmp/load.in" --trace "$tmp/load.trace" \
  --png 160:"$tmp/load-open.png" --png 450:"$tmp/loaded.png" > "$tmp/load.out"
if [ -s "$tmp/load.out" ]; then echo "load run: unexpected boxes"; cat "$tmp/load.out"; exit 1; fi
grep -q '^450 shown=1 wait=1' "$tmp/load.trace" || { echo "the message did not come back"; sed -n 448,451p "$tmp/load.trace"; exit 1; }
save_text=$(sed -n '388p' "$tmp/save.trace" | sed 's/.* text=//')
load_text=$(sed -n '450p' "$tmp/load.trace" | sed 's/.* text=//')
[ "$save_text" = "$load_text" ] || { echo "other text: '$save_text' / '$load_text'"; exit 1; }

# The picture after the load matches the one at the save (the click-wait icon and any
# blinking cell may be in another phase: at most a small part of the screen differs).
PYTHONPATH=$here python3 - "$tmp/at-save.png" "$tmp/loaded.png" <<'P'
import sys
from png_pixels import share
differ = share(sys.argv[1], sys.argv[2], step=1)
if differ > 0.01:
    sys.exit("the loaded picture differs from the saved one in %.2f %% of the pixels" % (differ * 100))
P
echo ok
