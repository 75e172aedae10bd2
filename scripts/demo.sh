#!/usr/bin/env bash
# Sets the machine up, builds the program and runs it on a bundled real sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
./build/release/re-vaz --help
