#!/usr/bin/env bash
# Builds the tool dravin.exe for 32-bit Windows and runs the tool's case
# tables (tests/tool/tool_cases.py, tests/proj/export_cases.py) against it
# under Wine: the same inputs, outputs and exit statuses as on Linux.
#
#     bash tests/windows/run-windows-tool-tests.sh LINUX_BUILD_DIR
#
# The build is LINUX_BUILD_DIR/windows/dll, the one run-windows-tests.sh
# makes (the tool is built beside Dravin.dll); the tables work in
# LINUX_BUILD_DIR/windows/tool with a Wine prefix of their own.  Installs
# the cross compiler and Wine from Debian's packages when missing (as root,
# or through sudo).
#
# The last line is "windows tool: N passed, M failed", one per table; the
# exit status is non-zero when anything failed.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 LINUX_BUILD_DIR" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=$(cd "$1" && pwd) || exit 2
out=$linux_build/windows
work=$out/tool
triplet=i686-w64-mingw32
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8

checks_name="windows tool"
checks_log=$work/step.log
# Stops this run's Wine server, if one was started.
checks_cleanup() { [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null; }
. "$src/tests/support/checks.sh"

missing=()
command -v $triplet-g++ >/dev/null || missing+=(g++-mingw-w64-i686)
command -v wine >/dev/null || missing+=(wine)
dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed' || missing+=(wine32:i386)
[ ${#missing[@]} -eq 0 ] || install_packages "${missing[@]}"
rm -rf "$work"
mkdir -p "$work"

echo "== building dravin.exe"
step "cross configure with cmake/mingw-w64-i686.cmake" \
  cmake -S "$src" -B "$out/dll" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_BUILD_TESTS=OFF -DDRAVIN_BUILD_EXAMPLES=OFF
step "cross build of dravin.exe" cmake --build "$out/dll" -j"$jobs" --target dravin_tool
exe=$out/dll/tools/dravin.exe

echo "== the tool's tables under Wine"
export WINEPREFIX=$work/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
step "fresh Wine prefix in $WINEPREFIX" timeout 180 wineboot --init
timeout 60 wineserver -w
# One Wine server serves every run of the tool.  Wine's own background
# processes start with the first program and keep its standard output open:
# a first run with nothing attached starts them, so that no table waits on
# them.  The tables hand the tool Linux paths; Wine reaches them through its
# Z: drive.
wineserver -p
timeout 120 wine "$exe" --help </dev/null >/dev/null 2>&1
export DRAVIN_TOOL_EMULATOR=wine
run_table() {
  local name=$1 log=$work/$1.log
  shift
  if timeout 900 python3 "$@" >"$log" 2>&1; then
    pass "$name: $(tail -n 1 "$log")"
  else
    tail -n 30 "$log"
    fail "$name"
  fi
}
for group in help convert outside format stream info make edges; do
  run_table "tool_cases.py $group" "$src/tests/tool/tool_cases.py" "$exe" "$src/data" "$work/$group" "$group"
done
run_table "export_cases.py" "$src/tests/proj/export_cases.py" "$exe" "$src/data" "$work/export"

finish
