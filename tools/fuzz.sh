#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz and runs each of them for
# SECONDS (default 10), several at once. Fails when any target finds a crash, a leak, a
# sanitizer report, a broken check or an input that hangs; the input is kept in
# build-fuzz/fuzz/crashes/ and can be replayed with the target: build-fuzz/fuzz/NAME FILE.
# Each target's grown corpus is kept in build-fuzz/fuzz/corpus/NAME for the next run.
#
#   tools/fuzz.sh [-j JOBS] [SECONDS] [NAME ...]   e.g. tools/fuzz.sh 600, tools/fuzz.sh -j 2 60 kel_fuzz
# JOBS targets run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)
if [ "${1:-}" = "-j" ]; then
  [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: -j takes a number of jobs" >&2; exit 2; }
  jobs=$2
  shift 2
fi
secs=${1:-10}
[ $# -gt 0 ] && shift

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ninja -C build-fuzz fuzz_all

out="$PWD/build-fuzz/fuzz"
mkdir -p "$out/corpus" "$out/crashes" "$out/logs"
# The targets write their input to files and read it back on every run: on a disk file
# system the writes wait for the disk, so the working folders go to memory when it can.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  work=$(mktemp -d /dev/shm/engine-fuzz.XXXXXX)
else
  work=$(mktemp -d "$out/tmp.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

run_one() {
  local t=$1 dict=fuzz/${1%_fuzz}.dict options=fuzz/${1%_fuzz}.options args=()
  [ -f "$dict" ] && args+=("-dict=$dict")
  # A target's own libFuzzer flags, one a line (# starts a comment).
  if [ -f "$options" ]; then
    while read -r flag; do args+=("$flag"); done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$options")
  fi
  mkdir -p "$out/corpus/$t"
  TMPDIR="$work" ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$out/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -keep_seed=1 \
    -artifact_prefix="$out/crashes/$t-" "${args[@]}" "$out/corpus/$t" "$out/seeds/$t" \
    >"$out/logs/$t.log" 2>&1
}

declare -A pids
for t in "${targets[@]}"; do
  [ -x "$out/$t" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
  pids[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$t.log" | grep -o '[0-9]*$' || echo '?')
    # libFuzzer's own rate: the seeds are all run before the time limit is first looked
    # at, so a slow target may run longer than SECONDS.
    rate=$(grep -ao 'stat::average_exec_per_sec: *[0-9]*' "$out/logs/$t.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $t ok ($runs runs, $rate a second, corpus $(ls "$out/corpus/$t" | wc -l))"
  else
    failed=1
    echo "fuzz: $t FAILED; log $out/logs/$t.log:" >&2
    grep -av "^#[0-9]" "$out/logs/$t.log" | tail -n 40 >&2
  fi
done
[ "$failed" = 0 ] || { echo "fuzz: inputs kept in $out/crashes/" >&2; exit 1; }
echo "fuzz: all ${#targets[@]} targets ran ${secs}s each without a fault"
