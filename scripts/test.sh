#!/usr/bin/env bash
# Set-up, build and every test: first under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the plain build. Every test runs under the sanitizers, except one paced against a slow
# line; the plain build makes every program and benchmark and runs again what depends on
# optimisation and timing (the engine's tests, its crash test among them, and the cloud link's).
# Each stage's wall and processor time is printed as it ends, and all of them at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/stage_times.sh

stage "set-up" bash scripts/setup.sh
# The printing tests print through a real CUPS scheduler, started here when none runs.
source scripts/cups_for_tests.sh
cups_for_tests_start
trap 'cups_for_tests_stop; stage_summary' EXIT

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen TZ=Africa/Cairo
# Leaks inside other projects' libraries that live as long as the process are not ours to fix.
export LSAN_OPTIONS="suppressions=$here/tests/support/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Every suite runs its tests in a random order; GoogleTest prints the seed, and
# GTEST_RANDOM_SEED=<seed> with the suite's filter runs that order again.
export GTEST_SHUFFLE=1

# The sanitizer build makes only the test programs, with line tables for its reports.
stage "sanitizer configure" cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTOVRA_SANITIZE=ON -DTOVRA_WERROR=ON -DTOVRA_DEBUG_INFO=LINES -DTOVRA_BENCH=OFF -DTOVRA_PROGRAMS=OFF
stage "sanitizer build" cmake --build build/asan -j "$jobs"
stage "sanitizer tests" ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600

# The plain build: every program and benchmark, the engine's tests, the cloud link's (paced
# against a slow line, which the sanitizers' slower work would outrun) and the host's (which need
# the programs, so they run only here).
stage "plain configure" cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVRA_WERROR=ON -DTOVRA_DEBUG_INFO=OFF -DTOVRA_TEST_LAYERS="mireld;services/sync"
stage "plain build" cmake --build build/release -j "$jobs"
stage "plain tests" ctest --test-dir build/release -j "$jobs" --output-on-failure --timeout 600
# Last, the Windows side: type check, cross build and the host's tests under Wine.
stage "windows" bash scripts/cross_test.sh
