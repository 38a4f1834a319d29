# What scripts/run.sh and scripts/manager.sh share, sourced from the repository's root:
#   need_display WHAT SCREEN SCRIPT   stops with directions when no display can show the window
#   build_release TARGET...           set-up, then the release build of the targets, with
#                                     TOVRA_JOBS jobs at once (default: one per core)
# The program is then started from build/release/src/runner/.
source scripts/build_jobs.sh

need_display() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<MSG
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the $1 window cannot open.
Run it under a virtual display:
    sudo apt-get install -y xvfb      # once
    xvfb-run -a -s "-screen 0 $2x24" $3
or look at its screens without any display:
    scripts/screenshots.sh
MSG
    exit 1
  fi
}

build_release() {
  local jobs
  jobs=$(build_jobs) || return 1
  bash scripts/setup.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build/release -j "$jobs" --target "$@"
}
