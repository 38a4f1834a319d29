#!/usr/bin/env bash
# Set-up, build and every test: first under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the plain build, whose CTest summary closes the output. The sanitizer build makes only
# what its tests run: the benchmarks and the programs are built once, in the plain build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
# The printing tests print through a real CUPS scheduler, started here when none runs.
source scripts/cups_for_tests.sh
cups_for_tests_start
trap cups_for_tests_stop EXIT

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen TZ=Africa/Cairo
# Leaks inside other projects' libraries that live as long as the process are not ours to fix.
export LSAN_OPTIONS="suppressions=$here/tests/support/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVRA_SANITIZE=ON -DTOVRA_WERROR=ON -DTOVRA_BENCH=OFF -DTOVRA_PROGRAMS=OFF
cmake --build build/asan -j "$jobs"
(cd build/asan && ctest -j "$jobs" --output-on-failure --timeout 600)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRA_WERROR=ON -DTOVRA_DEBUG_INFO=OFF
cmake --build build/release -j "$jobs"
(cd build/release && ctest -j "$jobs" --output-on-failure --timeout 600)
# Last, the Windows side: type check, cross build and the host's tests under Wine.
bash scripts/cross_test.sh
