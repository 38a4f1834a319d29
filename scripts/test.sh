#!/usr/bin/env bash
# Set-up, build and every test: first under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the plain build. The sanitizer build makes every library, program, benchmark and test
# program, and every test runs there; the plain build makes only the engine and runs its tests
# again optimised, whole (its crash test kills a committing process hundreds of times).
# Each stage's wall and processor time is printed as it ends, and all of them at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/stage_times.sh
source scripts/build_jobs.sh
jobs=$(build_jobs)

stage "set-up" bash scripts/setup.sh
# The printing tests print through a real CUPS scheduler, started here when none runs.
source scripts/cups_for_tests.sh
cups_for_tests_start
trap 'cups_for_tests_stop; stage_summary' EXIT

export QT_QPA_PLATFORM=offscreen TZ=Africa/Cairo
# Leaks inside other projects' libraries that live as long as the process are not ours to fix.
export LSAN_OPTIONS="suppressions=$here/tests/support/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Every suite runs its tests in a random order; GoogleTest prints the seed, and
# GTEST_RANDOM_SEED=<seed> with the suite's filter runs that order again.
export GTEST_SHUFFLE=1

# The sanitizer build makes everything, with line tables for its reports: the programs and
# benchmarks are compiled and linked here (and so kept building) over the libraries the tests
# need anyway, and the host's tests run on those programs.
stage "sanitizer configure" cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTOVRA_SANITIZE=ON -DTOVRA_WERROR=ON -DTOVRA_DEBUG_INFO=LINES -DTOVRA_BENCH=ON -DTOVRA_PROGRAMS=ON
stage "sanitizer build" cmake --build build/asan -j "$jobs"
stage "sanitizer tests" ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600

# The plain build: the engine and its tests, optimised. Its folder is its own, so that
# build/release stays the whole program that scripts/run.sh makes.
stage "plain configure" cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVRA_WERROR=ON -DTOVRA_DEBUG_INFO=OFF -DTOVRA_BENCH=OFF -DTOVRA_PROGRAMS=OFF \
  -DTOVRA_LAYERS="platform;mireld;core" -DTOVRA_TEST_LAYERS="mireld"
stage "plain build" cmake --build build/plain -j "$jobs"
stage "plain tests" ctest --test-dir build/plain -j "$jobs" --output-on-failure --timeout 600
# Last, the Windows side: type check, cross build and the host's tests under Wine.
stage "windows" bash scripts/cross_test.sh
