#!/usr/bin/env bash
# Sets the machine up, builds the program and runs its main job on a bundled real sample: the
# offline HTML report of a Formula Vee session at Tsukuba (two complete laps).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
mkdir -p build/demo
report=build/demo/tsukuba-formulavee.html
# analyze never replaces a file, so the previous demo's report goes first.
rm -f "$report"
./build/release/re-vaz analyze tests/data/tsukuba-formulavee-2laps.ibt --output "$report" --lang en
echo "The report is at $PWD/$report: open it in any browser (it works offline)."
