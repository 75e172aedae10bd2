#!/usr/bin/env bash
# Sets the machine up, then builds and runs every test: the Linux build, the same tests under
# the address and undefined-behaviour sanitizers, the Windows build under Wine, and each fuzz
# target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
for flavour in release asan; do
  echo "== $flavour build"
  bash scripts/build.sh "$flavour"
  echo "== $flavour tests"
  ctest --test-dir "build/$flavour" --output-on-failure -j"$jobs" --timeout 300
done

bash scripts/test-windows.sh
bash scripts/fuzz.sh
