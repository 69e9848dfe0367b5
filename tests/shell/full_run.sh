#!/usr/bin/env bash
# The whole program once through: start (dialog, window, devices, engine), play the demo
# with the keyboard (advancing text, F5 and back), then
# close, answer yes and quit. In the sanitizer build the run ends with the leak check: any
# leak, overflow or undefined behaviour fails it.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
fail() { echo "$1"; cat "$tmp/err.txt" 2>/dev/null; exit 1; }
"$build/install-game" "$build/demo/game" > /dev/null
{
  for f in $(seq 400 25 1300); do echo "$f key Return tap"; done
  echo "900 key F5 tap"
  echo "950 key F5 tap"
  echo "1350 mouse 640 300"
  echo "1400 close"
  echo "1500 mouse 528 465"
  echo "1502 mouse 530 466"
  echo "1510 button left tap"
} > "$tmp/run.in"
status=0
(cd "$tmp" && "$build/headless-run" --frames 2000 --input "$tmp/run.in" --trace "$tmp/run.trace" \
  > "$tmp/out.txt" 2> "$tmp/err.txt") || status=$?
[ "$status" -eq 0 ] || fail "the run failed with status $status"
[ ! -s "$tmp/out.txt" ] || { cat "$tmp/out.txt"; fail "boxes during the run"; }
frames=$(wc -l < "$tmp/run.trace")
[ "$frames" -gt 1400 ] && [ "$frames" -le 1515 ] || fail "the yes to the quit question did not end the run (frame $frames)"
[ -s "$XDG_DATA_HOME/tamberly/ほろもにかぬて/save000" ] || fail "no system save at the close"
if grep -q 'ENGINE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "start, play, quit: passed under the sanitizers, nothing leaked"
else
  echo "start, play, quit: passed"
fi
