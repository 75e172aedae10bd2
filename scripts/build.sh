#!/usr/bin/env bash
# scripts/build.sh FLAVOUR: configures and builds one flavour into build/FLAVOUR.
#   release   optimised build with tests and benchmarks
#   asan      tests under -fsanitize=address,undefined
#   fuzz      libFuzzer targets, built with clang
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=$1
dir=build/$flavour
case $flavour in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DREVAZ_BENCH=ON) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DREVAZ_SANITIZE=ON) ;;
  fuzz)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DREVAZ_FUZZ=ON -DREVAZ_TESTS=OFF
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
cmake --build "$dir" -- -j"$(nproc)"
