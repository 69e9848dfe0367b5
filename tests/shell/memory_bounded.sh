#!/usr/bin/env bash
# Playing on does not grow the engine: the demo run headless for 20,000 frames (five
# minutes of play) peaks at no more memory than a 2,000-frame run, give or take what the
# caches still fill after the first half minute.
set -euo pipefail
build=$1
# A sanitizer's quarantine holds freed memory back on purpose, and it runs many times
# slower: the figure means something only in a plain build.
if grep -q '^ENGINE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "skipped: sanitizer build"
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
unset ENGINE_REGISTRY_FILE
"$build/install-game" "$build/demo/game" >/dev/null

# Peak resident size of one run, in KiB (the child's maximum RSS).
peak() {
  python3 - "$build/headless-run" "$1" <<'PY'
import resource, subprocess, sys
r = subprocess.run([sys.argv[1], "--frames", sys.argv[2]], stdout=subprocess.PIPE)
if r.returncode != 0 or r.stdout:
    sys.stderr.write("run of %s frames: exit %d, %r\n" % (sys.argv[2], r.returncode, r.stdout[:200]))
    sys.exit(1)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
}

short=$(peak 2000)
long=$(peak 20000)
margin=$((6 * 1024))
echo "peak: 2,000 frames ${short} KiB, 20,000 frames ${long} KiB"
[ "$long" -le $((short + margin)) ] || { echo "memory grows with play: ${long} KiB > ${short} + ${margin} KiB"; exit 1; }
echo ok
