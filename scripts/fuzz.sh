#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, 60 by
# default), all at once. Any finding fails the run; the crashing input is left in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
targets=(fuzz/*.cpp)
[ ${#targets[@]} -gt 0 ] || exit 0
command -v clang++ >/dev/null || { echo "fuzz: clang++ not found, skipped"; exit 0; }

echo "== fuzz build"
bash scripts/build.sh fuzz
seconds=${FUZZ_SECONDS:-60}
pids=()
for source in "${targets[@]}"; do
  name=$(basename "$source" .cpp)
  corpus=build/fuzz/corpus-$name
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "== fuzz $name for ${seconds}s"
  (cd build/fuzz && "./$name" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
      "corpus-$name" "${seeds[@]/#/../../}" >"fuzz-$name.log" 2>&1 \
    || { echo "fuzz: $name found a fault; see build/fuzz/fuzz-$name.log"; tail -40 "fuzz-$name.log"; exit 1; }) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
