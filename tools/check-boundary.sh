#!/usr/bin/env bash
# Only platform/ talks to SDL and the other system libraries; engine code stays portable.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='#\s*include\s*[<"](SDL[^>"]*|ft2build\.h|freetype/[^>"]*|fontconfig/[^>"]*|libav[a-z]*/[^>"]*|libsw[a-z]*/[^>"]*|alsa/[^>"]*|vorbis/[^>"]*|ogg/[^>"]*)[>"]'
bad=$(grep -rnE "$pattern" app data script gfx text audio ui include 2>/dev/null || true)
png=$(grep -rnE '#\s*include\s*[<"]png\.h[>"]' app script gfx text audio ui include 2>/dev/null || true)
cv=$(grep -rnE '#\s*include\s*[<"]opencv2/' app data script text audio ui include 2>/dev/null || true)
if [ -n "$bad$png$cv" ]; then
  echo "platform boundary crossed:" >&2
  printf '%s\n' "$bad" "$png" "$cv" | sed '/^$/d' >&2
  exit 1
fi
