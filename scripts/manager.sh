#!/usr/bin/env bash
# Set-up, build and start the manager face, the owner's phone face, in a phone-sized window
# (412 x 892) on its own data folder (the application data folder of "Tovra Manager", or the
# folder given with --data DIR). Sign in with the owner's account of the cloud project the
# build names (cache variables TOVRA_FB_API_KEY and TOVRA_FB_DB_URL) or set one in "Link
# settings" on the sign-in screen.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the manager window cannot open.
Run it under a virtual display:
    sudo apt-get install -y xvfb      # once
    xvfb-run -a -s "-screen 0 1280x1000x24" scripts/manager.sh
or look at its screens without any display:
    scripts/screenshots.sh
MSG
  exit 1
fi

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target tovra_manager
exec build/release/src/runner/tovra_manager "$@"
