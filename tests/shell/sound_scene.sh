#!/usr/bin/env bash
# A scene's music and voice, played by the headless runner and written as WAV: the music
# (a 440 Hz loop) sounds from the start and goes on looping, the voice (1 kHz) sounds only
# after the script's one-second wait and ends with its file. Then the demo game is heard.
set -euo pipefail
build=$1
command -v sox >/dev/null && command -v oggenc >/dev/null || { echo "sox and oggenc are needed; skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
mkdir -p "$tmp/game" "$tmp/src"
cd "$tmp/src"
sox -n -r 44100 -c 2 -b 16 m.wav synth 0.5 sine 440 gain -6
oggenc -Q -c LOOPSTART=0 -o m.ogg m.wav
sox -n -r 22050 -c 1 -b 16 v.wav synth 0.4 sine 1000 gain -6
oggenc -Q -o v.ogg v.wav
cat > start.txt <<'S'
    BGM_PLAY 0, 0, 10, -1, 0, "m"
    TIMER_START 10
    TIMER_WAIT 0
    VOICE_PLAY 0, -1, 0, 0, 0, 0, "v"
    VAR 1, 20, 0, 1
loop:
    TIMER_START 10
    TIMER_WAIT 0
    JUMP @loop
S
"$build/kes-asm" start.txt start.kes
"$build/arc-pack" "$tmp/game/TAM.ARC" start.kes >/dev/null
cp m.ogg m.sub
"$build/arc-pack" "$tmp/game/bgm.arc" m.ogg m.sub >/dev/null
"$build/arc-pack" "$tmp/game/voice.arc" v.ogg >/dev/null
cp "$build/demo/game/CHIP.ARC" "$tmp/game/"  # the system images every game holds
"$build/install-game" "$tmp/game" >/dev/null
"$build/headless-run" --frames 200 --vars "$tmp/vars.txt" --wav "$tmp/out.wav" > "$tmp/out.txt"
cat "$tmp/out.txt"
[ ! -s "$tmp/out.txt" ] || { echo "unexpected boxes"; exit 1; }
grep -qx '20=1' "$tmp/vars.txt"

# RMS of a band of the output over [from, from + length) seconds.
band() { sox "$tmp/out.wav" -n trim "$1" "$2" sinc "$3" stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
above() { awk -v v="$1" -v t="$2" 'BEGIN { exit !(v > t) }'; }
check() {  # what, value, "gt"|"lt", threshold
  if [ "$3" = gt ]; then above "$2" "$4" || { echo "$1: $2 not above $4"; exit 1; }
  else above "$4" "$2" || { echo "$1: $2 not below $4"; exit 1; }; fi
}
length=$(sox --i -D "$tmp/out.wav")
above "$length" 2.9 || { echo "the WAV holds $length s, not the whole run"; exit 1; }
check "music at 0.3 s" "$(band 0.3 0.4 400-480)" gt 0.02
check "no voice at 0.3 s" "$(band 0.3 0.4 950-1050)" lt 0.005
check "voice at 1.15 s" "$(band 1.15 0.2 950-1050)" gt 0.02
check "no voice at 2.0 s" "$(band 2.0 0.5 950-1050)" lt 0.005
check "music loops at 2.0 s" "$(band 2.0 0.5 400-480)" gt 0.02

# The demo game is not silent: its music, chimes and voices.
"$build/install-game" "$build/demo/game" >/dev/null
"$build/headless-run" --frames 300 --wav "$tmp/demo.wav" > "$tmp/demo.txt"
[ ! -s "$tmp/demo.txt" ] || { cat "$tmp/demo.txt"; echo "unexpected boxes in the demo"; exit 1; }
rms=$(sox "$tmp/demo.wav" -n trim 0.5 3 stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
check "the demo's sound" "$rms" gt 0.01
echo ok
