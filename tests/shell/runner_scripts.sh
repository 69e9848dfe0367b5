#!/usr/bin/env bash
# Assembled scripts in archives, played end to end by the headless runner: goto, call and
# return across scripts, the patch archive over the main one, the end-of-script box, and
# an input file.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
mkdir -p "$tmp/game" "$tmp/src" "$tmp/patch"

cat > "$tmp/src/start.txt" <<'S'
    VAR 1, 10, 0, 1
    CALL_SCRIPT "sub"
    VAR 1, 12, 0, 3
    GOTO_SCRIPT "last"
S
cat > "$tmp/src/sub.txt" <<'S'
    VAR 1, 11, 0, 2
    RETURN_SCRIPT
S
cat > "$tmp/src/sub_patched.txt" <<'S'
    VAR 1, 11, 0, 22
    RETURN_SCRIPT
S
cat > "$tmp/src/last.txt" <<'S'
    VAR 1, 1500, 0, 7          ; a persistent variable
    TIMER_START 2
    TIMER_WAIT 0
    VAR 1, 13, 0, 4
    END_SCRIPT
S
for s in start sub last; do "$build/kes-asm" "$tmp/src/$s.txt" "$tmp/$s.kes"; done
"$build/kes-asm" "$tmp/src/sub_patched.txt" "$tmp/patch/sub.kes"
"$build/arc-pack" "$tmp/game/TAM.ARC" "$tmp/start.kes" "$tmp/sub.kes" "$tmp/last.kes" >/dev/null
"$build/arc-pack" "$tmp/game/TAM+.ARC" "$tmp/patch/sub.kes" >/dev/null
cp "$build/demo/game/CHIP.ARC" "$tmp/game/"  # the system images every game holds
"$build/install-game" "$tmp/game" >/dev/null

cat > "$tmp/input.txt" <<'S'
# events are accepted even before the input layer reads them
2 key Return tap
3 focus lost
4 focus gained
S
# The last script runs off its end: the run stops with that box and fails, naming it.
status=0
"$build/headless-run" --frames 60 --input "$tmp/input.txt" --vars "$tmp/vars.txt" > "$tmp/out.txt" 2> "$tmp/err.txt" || status=$?
cat "$tmp/out.txt" "$tmp/err.txt"
[ "$status" -eq 1 ] || { echo "exit status $status after a fatal box"; exit 1; }
grep -q 'headless-run: the engine failed after the box スクリプト実行エラー: \[last\]スクリプト終端を検出しました' "$tmp/err.txt"
expect() { grep -qx "$1" "$tmp/vars.txt" || { echo "missing $1"; cat "$tmp/vars.txt"; exit 1; }; }
expect 10=1
expect 11=22
expect 12=3
expect 13=4
expect 1500=7
grep -qx 'box: スクリプト実行エラー: \[last\]スクリプト終端を検出しました' "$tmp/out.txt"
[ "$(wc -l < "$tmp/out.txt")" -eq 1 ]

# A bad input file is refused with its line.
echo "5 key NoSuchKey down" > "$tmp/bad.txt"
if "$build/headless-run" --frames 5 --input "$tmp/bad.txt" 2> "$tmp/err.txt"; then exit 1; fi
grep -q 'line 1' "$tmp/err.txt"
echo ok
