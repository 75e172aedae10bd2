#!/usr/bin/env bash
# scripts/build.sh FLAVOUR: configures and builds one flavour into build/FLAVOUR.
#   release   optimised build with tests and benchmarks
#   asan      tests under -fsanitize=address,undefined
#   fuzz      libFuzzer targets, built with clang
#   windows   64-bit Windows .exe files with MinGW-w64 (tests run under Wine); needs the
#             libraries scripts/setup.sh builds into build/windows-deps
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=$1
dir=build/$flavour
case $flavour in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DREVAZ_BENCH=ON) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DREVAZ_SANITIZE=ON) ;;
  fuzz)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DREVAZ_FUZZ=ON -DREVAZ_TESTS=OFF
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  windows) args=(-DCMAKE_BUILD_TYPE=Release -DREVAZ_BENCH=OFF
                 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-posix.cmake") ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
cmake --build "$dir" -- -j"$(nproc)"
