#!/usr/bin/env bash
# Set-up, build and start the manager face, the owner's phone face, in a phone-sized window
# (412 x 892) on its own data folder (the application data folder of "Tovra Manager", or the
# folder given with --data DIR). Sign in with the owner's account of the cloud project the
# build names (cache variables TOVRA_FB_API_KEY and TOVRA_FB_DB_URL) or set one in "Link
# settings" on the sign-in screen.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

source scripts/start_face.sh
need_display manager 1280x1000 scripts/manager.sh

build_release tovra_manager
exec build/release/src/runner/tovra_manager "$@"
