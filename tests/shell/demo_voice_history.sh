#!/usr/bin/env bash
# The demo's voiced line is kept with its message in the history: on a second play-through
# the player skips the read first line with F7, skipping stops at the unread voiced line,
# and the voice that skipping kept silent is played again from the history entry.
set -euo pipefail
build=$1
. "$(dirname "$0")/story_game.inc"

# The first run reads the first line only; the system save keeps it read.
echo "60 key Return tap" > "$tmp/first.in"
"$build/headless-run" --frames 150 --input "$tmp/first.in" > "$tmp/first.out"
echo "60 key F7 tap" > "$tmp/second.in"
"$build/headless-run" --frames 250 --input "$tmp/second.in" --wav "$tmp/second.wav" \
  --trace "$tmp/second.trace" > "$tmp/second.out"
for r in first second; do
  if [ -s "$tmp/$r.out" ]; then echo "$r: unexpected boxes"; cat "$tmp/$r.out"; exit 1; fi
done
line=$(awk '/ text=ねえ/ && / skip=0/ { print $1; exit }' "$tmp/second.trace")
[ -n "$line" ] || { echo "skipping did not stop at the voiced line"; exit 1; }
# The voice lasts 1.6 s; the frames well after the skip's decide sound must hold it.
python3 - "$tmp/second.wav" "$line" <<'PY'
import struct, sys, wave
w = wave.open(sys.argv[1])
data = w.readframes(w.getnframes())
samples = struct.unpack('<%dh' % (len(data) // 2), data)
start = int(sys.argv[2]) + 20
lo, hi = (int(f * 0.015 * 44100) * 2 for f in (start, start + 60))
heard = sum(1 for s in samples[lo:hi] if s)
assert heard > (hi - lo) // 2, f'the voice was not replayed ({heard} of {hi - lo} samples)'
PY
echo ok
