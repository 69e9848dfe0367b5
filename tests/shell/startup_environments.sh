#!/usr/bin/env bash
# The environments a player's start may meet: no display, no HOME, folders named with
# accents and emoji, a backslash in a path, and two copies that share one save folder.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
first=
cleanup() {
  [ -z "$first" ] || kill "$first" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
unset ENGINE_REGISTRY_FILE XDG_CONFIG_HOME XDG_DATA_HOME SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
fail() { echo "$*"; exit 1; }
listing() { (cd "$1" && find . | sort); }
saves() { echo "$1/tamberly/ほろもにかぬて"; }

# ---- no display: refused before the lock, with a message and a failing status ----------
home=$tmp/nodisplay
mkdir -p "$home/run"
chmod 700 "$home/run"
HOME=$home "$build/install-game" "$build/demo/game" >/dev/null
status=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_RUNTIME_DIR="$home/run" timeout 20 "$build/engine" \
  2> "$tmp/err.txt" || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "no display: status $status"
grep -q 'no display' "$tmp/err.txt" || { cat "$tmp/err.txt"; fail "no display: no message"; }
[ -z "$(find "$home" -name '*.lock')" ] || fail "no display: the lock was taken"

# ---- accented and emoji names for home and game, and a backslash in home ----------------
for case in "hömé😀|gämé 😀" "ba\\ck|Spiel"; do
  home=$tmp/${case%%|*}
  game=$tmp/${case##*|}
  mkdir -p "$home" "$game"
  cp -r "$build/demo/game/." "$game/"
  before=$(listing "$game")
  HOME=$home "$build/install-game" "$game" >/dev/null || fail "$case: not installed"
  HOME=$home "$build/headless-run" --frames 200 --vars "$tmp/vars.txt" > "$tmp/out.txt" || fail "$case: the run failed"
  [ ! -s "$tmp/out.txt" ] || { cat "$tmp/out.txt"; fail "$case: boxes"; }
  grep -qx '100=1' "$tmp/vars.txt" || fail "$case: the demo did not start"
  [ -f "$home/.config/tamberly/registry.reg" ] || fail "$case: no settings in $home"
  [ "$(stat -c %s "$(saves "$home/.local/share")/save000")" -eq 1012270 ] || fail "$case: no system save in $home"
  [ "$(listing "$game")" = "$before" ] || fail "$case: something was written into the game folder"
done

# ---- a backslash in the game's path: install-game says why it cannot be used ------------
game="$tmp/back\\slash"
mkdir -p "$game"
status=0
HOME=$tmp/hömé😀 "$build/install-game" "$game" 2> "$tmp/err.txt" >/dev/null || status=$?
[ "$status" -ne 0 ] && grep -q 'backslash' "$tmp/err.txt" || fail "backslash: status $status, $(cat "$tmp/err.txt")"

# ---- HOME unset: the user database's home, absolute paths, nothing in the game folder ---
# The home of the user database is bound to a scratch folder in a private mount namespace,
# so the real one is never touched; without the privilege for that the case is skipped.
pwhome=$(getent passwd "$(id -u)" | cut -d: -f6)
game=$tmp/nohome-game
mkdir -p "$game" "$tmp/nohome"
cp -r "$build/demo/game/." "$game/"
before=$(listing "$game")
if [ -d "$pwhome" ] && unshare -m true 2>/dev/null; then
  unshare -m env -u HOME bash -c '
    set -e
    mount --bind "$1" "$2"
    "$3/install-game" "$4" >/dev/null
    cd "$4"
    "$3/headless-run" --frames 200 > "$1/out.txt"
  ' _ "$tmp/nohome" "$pwhome" "$build" "$game" || fail "HOME unset: the run failed"
  [ ! -s "$tmp/nohome/out.txt" ] || { cat "$tmp/nohome/out.txt"; fail "HOME unset: boxes"; }
  [ -f "$tmp/nohome/.config/tamberly/registry.reg" ] || fail "HOME unset: no settings in the home folder"
  [ -f "$(saves "$tmp/nohome/.local/share")/save000" ] || fail "HOME unset: no system save in the home folder"
  [ "$(listing "$game")" = "$before" ] || fail "HOME unset: something was written into the game folder"
else
  echo "HOME unset: skipped (no private mount namespace here)"
fi

# ---- two copies, two runtime folders, one save folder: the second is refused -----------
home=$tmp/twocopies
mkdir -p "$home/run1" "$home/run2"
chmod 700 "$home/run1" "$home/run2"
HOME=$home "$build/install-game" "$build/demo/game" >/dev/null
HOME=$home XDG_RUNTIME_DIR=$home/run1 SDL_VIDEODRIVER=offscreen "$build/engine" > "$tmp/first.txt" 2>&1 &
first=$!
for _ in $(seq 100); do
  [ -z "$(find "$(saves "$home/.local/share")" -name '*.lock' 2>/dev/null)" ] || break
  sleep 0.1
done
kill -0 "$first" 2>/dev/null || { cat "$tmp/first.txt"; fail "two copies: the first did not run"; }
status=0
HOME=$home XDG_RUNTIME_DIR=$home/run2 SDL_VIDEODRIVER=offscreen timeout 20 "$build/engine" || status=$?
[ "$status" -eq 0 ] || fail "two copies: the second ended with $status instead of giving way"
kill -0 "$first" 2>/dev/null || fail "two copies: the first copy is gone"
kill "$first"
wait "$first" || true
first=
echo ok
