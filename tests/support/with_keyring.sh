#!/bin/sh
# Runs a test in a D-Bus session of its own with a keyring daemon whose new login keyring is
# unlocked by a fixed password (the keyring is made for this run and holds nothing else), in a
# throw-away home: the session bus and the daemon listen on sockets of that folder only,
# and both end with the test (the bus when its command ends, the daemon with the bus).
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/share" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config"
dbus-run-session -- sh -c 'echo tovra-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
