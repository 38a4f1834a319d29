#!/usr/bin/env bash
# Set-up, build and start the shop face on the default data folder (Documents/Tovra, or the
# folder named in tovra_data_path.txt beside the program).
#
# --demo: start it instead on a small generated demo shop (600 products, a year of sales) kept
# under build/demo-home, a home folder of its own, so the real data folder is never touched.
# The demo is made and shown in the time zone TZ names, Cairo's (Africa/Cairo) when it is not
# set, so its days are the days it was made with. The demo owner's PIN is printed before the
# window opens at every run, once the build is done. Delete build/demo-home to start over.
#
# The first run builds the whole program before anything else, which takes many minutes
# (README.md); TOVRA_JOBS=N limits the build to N jobs at once (default: one per core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

source scripts/start_face.sh
need_display shop 1280x720 scripts/run.sh

if [ "${1:-}" = "--demo" ]; then
  shift
  build_release tovra tovra_demo_shop
  demo_home="$here/build/demo-home"
  mkdir -p "$demo_home"
  export HOME="$demo_home" XDG_CONFIG_HOME="$demo_home/.config" XDG_DATA_HOME="$demo_home/.local/share"
  export TZ="${TZ:-Africa/Cairo}"
  build/release/bench/shop/tovra_demo_shop
  exec build/release/src/runner/tovra "$@"
fi
build_release tovra
exec build/release/src/runner/tovra "$@"
