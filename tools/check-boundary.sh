#!/usr/bin/env bash
# Keeps the platform boundary mechanical: only platform/ includes SDL, FreeType,
# fontconfig, FFmpeg, ALSA, Vorbis or Ogg headers; png.h belongs to data/ and OpenCV to
# gfx/. Every source file of the tree is checked (engine, tools, tests, benchmarks, demo);
# CMake build folders and .git are skipped.
#
#   tools/check-boundary.sh [ROOT]      (ROOT defaults to the repository)
#
# Prints each offending include as FILE:LINE: TEXT  [what, where it belongs] and exits 1;
# exits 0 when there is none, 2 when ROOT is not a folder.
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
if [ ! -d "$root" ]; then
  echo "check-boundary: no folder $root" >&2
  exit 2
fi
cd "$root"

# A header group, the regular expression of the header names, and the one folder allowed to
# include them.
groups=(
  "SDL|SDL[A-Za-z0-9_]*\.h|SDL2/[^>\"]*|platform/"
  "FreeType|ft2build\.h|freetype2?/[^>\"]*|platform/"
  "fontconfig|fontconfig/[^>\"]*|platform/"
  "FFmpeg|libav(codec|format|util|device|filter)/[^>\"]*|libsw(scale|resample)/[^>\"]*|libpostproc/[^>\"]*|platform/"
  "ALSA|alsa/[^>\"]*|platform/"
  "Vorbis|vorbis/[^>\"]*|platform/"
  "Ogg|ogg/[^>\"]*|platform/"
  "libpng|png\.h|libpng[0-9]*/[^>\"]*|data/"
  "OpenCV|opencv2?/[^>\"]*|gfx/"
)

# The source files, without build trees (any folder holding a CMakeCache.txt) and .git.
files=()
while IFS= read -r -d '' f; do
  files+=("${f#./}")
done < <(find . \( -name .git -o -name node_modules \) -prune -o \
  -type d -exec test -e '{}/CMakeCache.txt' \; -prune -o \
  -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.h' \
  -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o -name '*.inl' -o -name '*.ipp' -o -name '*.mm' \) \
  -print0 | sort -z)

found=0
if [ ${#files[@]} -gt 0 ]; then
  for g in "${groups[@]}"; do
    what="${g%%|*}"
    rest="${g#*|}"
    allowed="${rest##*|}"
    names="${rest%|*}"
    # "#include <x>" or "#include "x"", and FreeType's macro form "#include FT_FREETYPE_H".
    pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($names)[>\"]"
    if [ "$what" = FreeType ]; then
      pattern="$pattern|^[[:space:]]*#[[:space:]]*include[[:space:]]+FT_[A-Z0-9_]+_H"
    fi
    while IFS= read -r hit; do
      [ -n "$hit" ] || continue
      file="${hit%%:*}"
      case "$file" in
        "$allowed"*) continue ;;
      esac
      echo "$hit  [$what header outside $allowed]"
      found=1
    done < <(grep -HnE "$pattern" "${files[@]}" 2>/dev/null || true)
  done
fi

if [ "$found" -ne 0 ]; then
  echo "check-boundary: platform boundary crossed (see the lines above)" >&2
fi
if [ "$found" -ne 0 ]; then
  exit 1
fi
exit 0
