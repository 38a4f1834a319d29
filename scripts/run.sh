#!/usr/bin/env bash
# Set-up, build and start the shop face on the default data folder (Documents/Tovra, or the
# folder named in tovra_data_path.txt beside the program).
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
cmake --build build/release -j "$(nproc)" --target tovra
exec build/release/src/runner/tovra "$@"
