#!/usr/bin/env bash
# Installs what the project needs on Debian 12, skipping what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-multimedia-dev qt6-image-formats-plugins qt6-translations-l10n
  qcoro-qt6-dev
  libsimdjson-dev
  libqrcodegencpp-dev
  libsodium-dev
  libssl-dev openssl
  libcups2-dev cups cups-client printer-driver-cups-pdf poppler-utils
  libgtest-dev libgmock-dev googletest
  libzbar-dev
  dbus
  libbenchmark-dev
  clang libclang-rt-14-dev
  lld
  g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth icoutils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node.js may come from elsewhere with npm built in; only ask Debian when npm is absent.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The printed and on-screen typeface, pinned so receipts look the same everywhere. Only its
# files are needed: no install script of a package runs (one would start usage reporting).
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$here/package.json" ] && [ ! -d "$here/node_modules/@ibm/plex-sans-arabic" ]; then
  (cd "$here" && npm ci --ignore-scripts --no-audit --no-fund --silent)
fi
