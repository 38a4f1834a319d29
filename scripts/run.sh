#!/usr/bin/env bash
# Set-up, build and start the shop face on the default data folder (Documents/Tovra, or the
# folder named in tovra_data_path.txt beside the program).
#
# --demo: start it instead on a small generated demo shop (600 products, a year of sales) kept
# under build/demo-home, a home folder of its own, so the real data folder is never touched.
# The owner's PIN is printed before the window opens. Delete build/demo-home to start over.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

# The shop face is a window: without a display it cannot show, so say how to get one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the shop window cannot open.
Run it under a virtual display:
    sudo apt-get install -y xvfb      # once
    xvfb-run -a -s "-screen 0 1280x800x24" scripts/run.sh
or look at its screens without any display:
    scripts/screenshots.sh
MSG
  exit 1
fi

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${1:-}" = "--demo" ]; then
  shift
  cmake --build build/release -j "$(nproc)" --target tovra tovra_demo_shop
  demo_home="$here/build/demo-home"
  mkdir -p "$demo_home"
  export HOME="$demo_home" XDG_CONFIG_HOME="$demo_home/.config" XDG_DATA_HOME="$demo_home/.local/share"
  build/release/bench/shop/tovra_demo_shop
  exec build/release/src/runner/tovra "$@"
fi
cmake --build build/release -j "$(nproc)" --target tovra
exec build/release/src/runner/tovra "$@"
