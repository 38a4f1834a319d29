#!/usr/bin/env bash
# The build scripts' job count: TOVRA_JOBS when set, one per core otherwise, and a word instead
# of a build for a count that is no limit; build_release hands it to the build. Nothing is built:
# the set-up and cmake are stood in for.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/start_face.sh

failed=0
expect() {
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: got \"$2\", want \"$3\""
    failed=1
  fi
}

# build_release as the shop's and the phone's scripts call it, with what it ran printed.
release_build_of() {
  bash() { :; }
  cmake() { echo "cmake $*"; }
  build_release "$@"
}

expect "one job per core when unset" "$(unset TOVRA_JOBS; build_jobs)" "$(nproc)"
expect "one job per core when empty" "$(TOVRA_JOBS= build_jobs)" "$(nproc)"
expect "TOVRA_JOBS=2" "$(TOVRA_JOBS=2 build_jobs)" "2"
expect "TOVRA_JOBS=12" "$(TOVRA_JOBS=12 build_jobs)" "12"
expect "build_release with TOVRA_JOBS=3" \
  "$(TOVRA_JOBS=3 release_build_of tovra tovra_demo_shop | grep -- --build)" \
  "cmake --build build/release -j 3 --target tovra tovra_demo_shop"
expect "build_release without TOVRA_JOBS" \
  "$(unset TOVRA_JOBS; release_build_of tovra | grep -- --build)" \
  "cmake --build build/release -j $(nproc) --target tovra"

for bad in 0 00 -1 abc "2 3" 1.5; do
  said=$(TOVRA_JOBS=$bad build_jobs 2>&1 >/dev/null)
  expect "TOVRA_JOBS=\"$bad\" refused" "$(TOVRA_JOBS=$bad build_jobs 2>/dev/null; echo "status $?")" "status 1"
  expect "TOVRA_JOBS=\"$bad\" said" "${said:0:46}" "TOVRA_JOBS is the number of build jobs at once"
  expect "TOVRA_JOBS=\"$bad\" builds nothing" \
    "$(TOVRA_JOBS=$bad release_build_of tovra 2>/dev/null; echo "status $?")" "status 1"
done

exit $failed
