#!/usr/bin/env bash
# A voiced message with %V, played by the headless runner: the reveal starts with the voice
# and runs by the voice's length (the reveal lasts 2 x trunc(0.01 x the voice's bytes) ms;
# character k of the text shows once trunc(elapsed / that x the text's bytes) + 1 >= k),
# not by the text speed; the message, which has no %K, ends by itself once the voice has
# been heard to its end, and the script goes on.
set -euo pipefail
build=$1
command -v sox >/dev/null && command -v oggenc >/dev/null || { echo "sox and oggenc are needed; skipped"; exit 0; }
# The demo installed in $tmp/game; its patch START is replaced below.
. "$(dirname "$0")/story_game.inc"
mkdir "$tmp/src"
cd "$tmp/src"
# Three seconds of 1 kHz, mono at 22,050 Hz as the game's voices; "dem" is a character's
# prefix in the demo.
sox -n -r 22050 -c 1 -b 16 v.wav synth 3 sine 1000 gain -6
oggenc -Q -o dem900.ogg v.wav
# Single- and double-byte characters: the reveal counts characters against bytes.
text='abcdefghijあいうえおかきくけこさしすせそ'
cat > start.txt <<S
    VOICE_PLAY 0, -1, 0, 0, 0, 0, "dem900"
    MESSAGE 1, 0, 15, "$text%V"
    MESSAGE 2, 0, 15, "おわり%K"
idle:
    TIMER_START 10
    TIMER_WAIT 0
    JUMP @idle
S
"$build/kes-asm" start.txt start.kes
"$build/arc-pack" "$tmp/game/TAM+.ARC" start.kes >/dev/null
"$build/arc-pack" "$tmp/game/voice.arc" dem900.ogg >/dev/null
cd "$tmp"
"$build/headless-run" --frames 260 --wav out.wav --trace trace.txt > out.txt
[ ! -s out.txt ] || { cat out.txt; echo "unexpected boxes"; exit 1; }

python3 - trace.txt out.wav "$(sox --i -s src/dem900.ogg)" "$text" <<'PY'
import struct, sys, wave
trace, wav, samples, text = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4].encode('shift_jis')
rows = []
for line in open(trace, encoding='utf-8'):
    head, shown = line.rstrip('\n').split(' text=', 1)
    f = head.split()
    d = dict(x.split('=') for x in f[1:])
    rows.append((int(f[0]), d, shown))
ours = [r for r in rows if text.decode('shift_jis').startswith(r[2])]
assert ours and ours[0][0] == 1, 'the message did not show at once'
first = ours[0][0]

# The voice as heard: WAV time 0 is the start of frame 1.
w = wave.open(wav)
pcm = struct.unpack('<%dh' % (w.getnframes() * 2), w.readframes(w.getnframes()))
loud = [i // 2 for i, v in enumerate(pcm) if abs(v) > 200]
assert loud, 'the voice was not heard'
per_frame = 0.015 * 44100
voice_start, voice_end = 1 + loud[0] / per_frame, 1 + loud[-1] / per_frame
assert abs(voice_start - first) <= 1, f'the voice starts at frame {voice_start:.1f}, the message at {first}'
assert abs((voice_end - voice_start) * 15 - samples / 22.05) < 30, 'the voice was not heard whole'

# Bytes of the first k characters, and what the reveal shows e ms after the message began.
ends = []
i = 0
while i < len(text):
    i += 2 if (0x81 <= text[i] <= 0x9F or 0xE0 <= text[i] <= 0xFC) else 1
    ends.append(i)
duration = 2 * int(0.01 * samples * 2)
def expected(e):
    k = min(int(min(e, duration) / duration * len(text)) + 1, len(ends))
    return ends[k - 1]
revealing = False
for frame, d, shown in ours:
    if d['wait'] != '1':
        break  # the message has ended
    got, length = (int(x) for x in d['bytes'].split('/'))
    assert length == len(text), d['bytes']
    if got == 0 and not revealing:
        continue  # the window is still opening
    revealing = True
    # The reveal starts when the message command ran, a millisecond or two into its frame
    # (the voice's length is read once its stream has opened).
    e = (frame - first) * 15
    lo, hi = expected(e - 2), expected(e)
    assert lo <= got <= hi, f'frame {frame}: {got} bytes revealed, {lo}..{hi} expected'
    assert d['done'] == ('1' if got == len(text) else '0'), f'frame {frame}: done={d["done"]}'
assert revealing, 'nothing was revealed'
done_at = next(f for f, d, s in ours if d['done'] == '1')
assert (done_at - first) * 15 < duration, 'the text was not all shown within the voice-timed reveal'

# The message waits for the voice, then ends by itself and the script runs on.
after = next((f for f, d, s in rows if f > first and s != ours[0][2]), None)
assert after is not None, 'the message did not end'
assert next(s for f, d, s in rows if f == after) == 'おわり', 'the script did not go on'
assert voice_end <= after <= voice_end + 8, f'the message ended at frame {after}, the voice at {voice_end:.1f}'
PY
echo ok
