#!/usr/bin/env bash
# The demo game, as built, installed and played for 200 frames on the virtual clock.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
"$build/install-game" "$build/demo/game" >/dev/null
"$build/headless-run" --frames 200 --vars "$tmp/vars.txt" > "$tmp/out.txt"
cat "$tmp/out.txt"
grep -qx '100=1' "$tmp/vars.txt" || { echo "demo did not start"; cat "$tmp/vars.txt"; exit 1; }
grep -qx '101=2' "$tmp/vars.txt" || { echo "two seconds were not counted"; cat "$tmp/vars.txt"; exit 1; }
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; exit 1; }
# Closing the game wrote the system save.
save="$tmp/data/tamberly/ほろもにかぬて/save000"
[ "$(stat -c %s "$save")" -eq 1012270 ] || { echo "no system save at $save"; exit 1; }
echo ok
