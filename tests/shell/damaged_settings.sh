#!/usr/bin/env bash
# Settings no game could have written: a message window at the far ends of the integers and
# display sizes no screen has. The demo still starts and plays its messages (in the
# sanitizer build, without an overflow).
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
"$build/install-game" "$build/demo/game" >/dev/null
reg=$tmp/config/tamberly/registry.reg
cp "$reg" "$tmp/installed.reg"
for pos in 00,00,00,80,00,00,00,80 ff,ff,ff,7f,ff,ff,ff,7f; do
  sed -e "s/^\"MsgPos\"=hex:.*/\"MsgPos\"=hex:$pos/" \
      -e 's/^"Size_Full.Width"=dword:.*/"Size_Full.Width"=dword:7fffffff/' \
      -e 's/^"Size_Window.Width"=dword:.*/"Size_Window.Width"=dword:7fffffff/' \
      -e 's/^"BackBuffer.Width"=dword:.*/"BackBuffer.Width"=dword:00000100/' \
      -e 's/^"BackBuffer.Height"=dword:.*/"BackBuffer.Height"=dword:00010000/' "$tmp/installed.reg" > "$reg"
  grep -q "MsgPos\"=hex:$pos" "$reg"
  "$build/headless-run" --frames 300 --vars "$tmp/vars.txt" > "$tmp/out.txt" || { cat "$tmp/out.txt"; exit 1; }
  [ ! -s "$tmp/out.txt" ] || { echo "boxes with MsgPos $pos"; cat "$tmp/out.txt"; exit 1; }
  grep -qx '100=1' "$tmp/vars.txt" || { echo "the demo did not start with MsgPos $pos"; exit 1; }
done
echo ok
