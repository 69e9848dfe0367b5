#!/usr/bin/env bash
# The real start-up dialog under Xvfb: it appears before the game window, a synthetic
# Return presses its default button OK, the settings it stores come from the X screen, and
# the game window follows. A second copy then ends at once, leaving the first running.
# Skipped with a message where Xvfb or xdotool is missing or Xvfb cannot start.
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done
tmp=$(mktemp -d)
xvfb= first=
cleanup() {
  [ -z "$first" ] || kill "$first" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "$*"; [ -f "$tmp/engine.err" ] && cat "$tmp/engine.err"; exit 1; }

exec 3> "$tmp/display"
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp > "$tmp/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "skipped: Xvfb cannot start here"; exit 0; }
export DISPLAY=:$(head -n1 "$tmp/display")

unset WAYLAND_DISPLAY SDL_VIDEODRIVER
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
export XDG_RUNTIME_DIR=$tmp/run SDL_AUDIODRIVER=dummy NO_AT_BRIDGE=1 GTK_A11Y=none
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Installed without the display, so the stored full-screen size is not the X screen's.
env -u DISPLAY "$build/install-game" "$build/demo/game" > /dev/null
reg=$XDG_CONFIG_HOME/tamberly/registry.reg
grep -q '"Size_Full.Width"=dword:00000780' "$reg" || fail "install: not the headless 1920"
# GTK keeps its caches for the life of the process by design.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

"$build/engine" 2> "$tmp/engine.err" &
first=$!
dialog=$(timeout 30 xdotool search --sync --name '^起動設定$' | head -n1) || fail "the dialog did not appear"
# No game window before the dialog is answered.
[ "$(xdotool search --onlyvisible --class '^engine$' 2>/dev/null | wc -l)" -eq 1 ] || fail "a window beside the dialog"
xdotool windowfocus --sync "$dialog" key --clearmodifiers Return
for _ in $(seq 100); do grep -q '"Size_Full.Width"=dword:00000640' "$reg" && break; sleep 0.1; done
grep -q '"Size_Full.Width"=dword:00000640' "$reg" || fail "OK did not store the X screen's width (1600)"
grep -q '"Size_Full.Height"=dword:00000384' "$reg" || fail "OK did not store the X screen's height (900)"
grep -q '"Size_Window.Width"=dword:00000500' "$reg" || fail "OK did not store the first window step (1280)"
grep -q '"BackBuffer.Width"=dword:00000800' "$reg" || fail "OK did not store the back buffer (2048)"
grep -q '"JoyPad"=dword:00000002' "$reg" || fail "OK changed the pad mode"
# SDL names the window by its class (the program's name); the dialog is gone by now.
game=$(timeout 30 xdotool search --sync --onlyvisible --class '^engine$' | head -n1) || fail "no game window after OK"
kill -0 "$first" || fail "the game ended after OK"

# A second copy: no dialog, no window, it ends at once and the first plays on.
status=0
timeout 20 "$build/engine" 2> "$tmp/second.err" || status=$?
[ "$status" -eq 0 ] || { cat "$tmp/second.err"; fail "second copy: status $status"; }
[ "$(xdotool search --onlyvisible --class '^engine$' | wc -l)" -eq 1 ] || fail "second copy: a second window"
kill -0 "$first" || fail "the first copy ended"
echo "dialog, OK and a second copy: passed"
