#!/usr/bin/env bash
# Draws every screen and dialog of the shop face to PNG files, in Arabic and English, without
# a display: offscreen, on a fixed clock, over a demo shop made in a temporary folder.
#   scripts/screenshots.sh [folder]     (default: build/screenshots)
# The build runs TOVRA_JOBS jobs at once (default: one per core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/build_jobs.sh
jobs=$(build_jobs)
out=${1:-build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$jobs" --target tovra_screens
rm -f "$out"/*.png
QT_QPA_PLATFORM=offscreen TZ=Africa/Cairo TOVRA_REDUCED_MOTION=1 build/release/src/runner/tovra_screens "$out" >/dev/null
echo "Screens written to $out:"
ls "$out"
