#!/usr/bin/env bash
# Installs everything the build and the tests need, on a fresh Debian 12 machine (run as root).
# Idempotent: packages already present are not fetched again, and the package lists are
# refreshed at most once per run, only when something is missing.
set -euo pipefail

linux_packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-dev
  libzstd-dev zlib1g-dev libyaml-dev nlohmann-json3-dev libcli11-dev libfmt-dev
  googletest libgtest-dev libbenchmark-dev
  # The Windows build: MinGW-w64 cross compiler, its zlib, and Wine to run the tests.
  g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 wine
  # The HTML report is checked in a real browser.
  chromium
)

missing=()
for p in "${linux_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# zstd and libyaml built for Windows from Debian's sources.
bash "$(dirname "$0")/setup-windows.sh"
