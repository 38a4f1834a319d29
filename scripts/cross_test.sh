#!/usr/bin/env bash
# The Windows side, checked from Linux:
# 1. every source with Windows code is type-checked by the mingw-w64 compiler against Debian's
#    Qt headers (-fsyntax-only: Debian has no Qt for Windows to link against);
# 2. the Qt-free Windows host (src/runner/host) is cross-built: tovra.exe, a stand-in engine as
#    data/app.so and the host's tests, which run under Wine on a virtual display;
# 3. the executable's icon, version, manifest and imports are read back.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
cxx=x86_64-w64-mingw32-g++-posix
for tool in $cxx x86_64-w64-mingw32-windres x86_64-w64-mingw32-objdump wine wineboot xvfb-run wrestool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "cross_test: $tool is missing (scripts/setup.sh installs it); Windows checks skipped" >&2
    exit 0
  fi
done
out="$here/build/mingw"
mkdir -p "$out"

# 1. Type check. Headers of Debian's other libraries are offered one by one: /usr/include as a
# whole would bring glibc's headers in place of the Windows ones.
qt=/usr/include/x86_64-linux-gnu/qt6
shim="$out/include"
mkdir -p "$shim"
ln -sf /usr/include/simdjson.h "$shim/simdjson.h"
# Errors only: Debian's Qt headers, configured for Linux, draw attribute warnings from mingw.
flags=(-std=c++20 -fsyntax-only -w -DUNICODE -D_UNICODE -Isrc -I"$shim"
  -I/usr/include/qcoro6 -I/usr/include/qcoro6/qcoro -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtWidgets"
  -I"$qt/QtPrintSupport" -I"$qt/QtNetwork")
mapfile -t windows_sources < <( (grep -rl --include='*.cpp' '_WIN32' src | grep -v '^src/runner/host/'; ls src/platform/win/*.cpp) | sort -u)
echo "cross_test: type-checking ${#windows_sources[@]} sources with $cxx"
# The engine's own sources may include its internal headers, as its build lets them.
printf '%s\n' "${windows_sources[@]}" | xargs -P 3 -I{} sh -c 'case {} in src/mireld/*) set -- "$@" -DTOVRA_MIRELD_INTERNALS ;; esac
  "$0" "$@" {} || { echo "cross_test: {} fails the Windows type check" >&2; exit 255; }' "$cxx" "${flags[@]}"

# 2. Cross build.
cmake -S src/runner/host -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$out/host" -j 3

# 3. What the executable carries.
exe="$out/host/tovra.exe"
wrestool -l "$exe" | grep -q -- '--type=14 --name=101' || { echo "cross_test: icon group 101 missing" >&2; exit 1; }
wrestool -x -t 14 -n 101 "$exe" >"$out/tovra-extracted.ico"
icons=$(icotool -l "$out/tovra-extracted.ico" | wc -l)
[ "$icons" -eq 7 ] || { echo "cross_test: icon group 101 holds $icons images, not 7" >&2; exit 1; }
wrestool -x --raw -t 16 "$exe" | iconv -f UTF-16LE -t UTF-8 -c | grep -q '1.0.0+1' ||
  { echo "cross_test: version 1.0.0+1 missing" >&2; exit 1; }
manifest=$(wrestool -x --raw -t 24 "$exe")
for want in 'level="asInvoker"' 'uiAccess="false"' 'PerMonitorV2' '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a'; do
  grep -q -- "$want" <<<"$manifest" || { echo "cross_test: manifest lacks $want" >&2; exit 1; }
done
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
if grep -Eq 'qt|libstdc|libgcc|winpthread' <<<"$imports"; then
  echo "cross_test: tovra.exe imports more than Windows itself: $imports" >&2
  exit 1
fi

# 4. The host's tests under Wine, in a prefix of their own made before the first run (a window
# made right after a new prefix has been seen to fail).
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
wineserver -w 2>/dev/null || true
cd "$out/host"
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure --timeout 120
wineserver -k 2>/dev/null || true
