#!/usr/bin/env bash
# The platform boundary held by the build itself: a file of the engine (or of the tests,
# which build on the engine) that includes an SDL, FreeType, fontconfig, Vorbis, Ogg, ALSA
# or FFmpeg header does not compile with the flags the build gives it, while the platform
# layer's own flags do find those headers. The grep of tools/check-boundary.sh, the
# second line, flags the same fixture tree.
set -euo pipefail
build=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The compile command the build uses for FILE (a path under the source tree), as
# NUL-separated arguments with "-o OUT -c FILE" dropped, and its working folder first.
flags_of() {
  python3 - "$build/compile_commands.json" "$src/$1" <<'PY'
import json, shlex, sys
for e in json.load(open(sys.argv[1])):
    if e["file"] == sys.argv[2]:
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        out, i = [e["directory"]], 0
        while i < len(args):
            if args[i] in ("-o", "-c"):
                i += 2
                continue
            out.append(args[i])
            i += 1
        sys.stdout.write("\0".join(out))
        break
PY
}

# Compiles the fixture file F with the flags of the build file B; prints the compiler's
# messages and returns its status.
compile_as() {
  local b=$1 f=$2
  local -a cmd
  mapfile -d '' cmd < <(flags_of "$b")
  if [ ${#cmd[@]} -lt 2 ]; then
    echo "no compile command for $b in $build/compile_commands.json" >&2
    exit 1
  fi
  (cd "${cmd[0]}" && "${cmd[@]:1}" -fsyntax-only "$f" 2>&1)
}

fail=0
mkdir -p "$tmp/tree/app" "$tmp/tree/tests" "$tmp/tree/platform"

# The controls: engine headers compile with the engine's flags, SDL with the platform's.
printf '#include "platform/plat.h"\n#include "platform/video.h"\n#include "gfx/surface.h"\nint f() { return SURFACE_SLOT_COUNT; }\n' \
  > "$tmp/tree/app/ok.cpp"
if ! out=$(compile_as app/engine.cpp "$tmp/tree/app/ok.cpp"); then
  echo "an engine file with engine headers does not compile:"$'\n'"$out"
  fail=1
fi
printf '#include <SDL.h>\n#include <ft2build.h>\n#include <vorbis/vorbisfile.h>\nint f() { return SDL_INIT_AUDIO; }\n' \
  > "$tmp/tree/platform/sdl_ok.cpp"
if ! out=$(compile_as platform/sdl/sdl_backend.cpp "$tmp/tree/platform/sdl_ok.cpp"); then
  echo "the platform layer does not find its own headers:"$'\n'"$out"
  fail=1
fi

# Each platform-only header, from an engine file and from a test file.
n=0
for h in SDL.h SDL2/SDL.h SDL2/SDL_events.h ft2build.h fontconfig/fontconfig.h vorbis/vorbisfile.h \
  ogg/ogg.h alsa/asoundlib.h libavformat/avformat.h libswresample/swresample.h; do
  n=$((n + 1))
  for side in app/engine.cpp tests/app/settings_test.cpp; do
    f="$tmp/tree/${side%%/*}/uses_$n.cpp"
    printf '#include "types.h"\n#include <%s>\nint f() { return 0; }\n' "$h" > "$f"
    if out=$(compile_as "$side" "$f"); then
      echo "<$h> compiles with the flags of $side"
      fail=1
    elif ! grep -qE "belongs to the platform layer|No such file" <<< "$out"; then
      echo "<$h> with the flags of $side fails for another reason:"$'\n'"$out"
      fail=1
    fi
  done
done

# The grep sees the same files (the controls in platform/ and the quoted includes pass).
set +e
grep_out=$(bash "$src/tools/check-boundary.sh" "$tmp/tree" 2>/dev/null)
rc=$?
set -e
if [ $rc -ne 1 ] || ! grep -q '^app/uses_1.cpp:2:' <<< "$grep_out" || grep -q '^platform/\|ok.cpp' <<< "$grep_out"; then
  echo "check-boundary.sh on the fixture tree: exit $rc"$'\n'"$grep_out"
  fail=1
fi

[ $fail -eq 0 ] && echo "boundary held by the build: $n headers refused on both sides"
exit $fail
