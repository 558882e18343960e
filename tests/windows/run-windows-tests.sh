#!/usr/bin/env bash
# Builds Dravin.dll for 32-bit Windows and tests it under Wine against the
# answers of the Linux build.
#
#     bash tests/windows/run-windows-tests.sh LINUX_BUILD_DIR
#
# LINUX_BUILD_DIR is a configured Linux build of this tree (with tests on);
# its case generator is built there if needed.  Everything for Windows goes
# into LINUX_BUILD_DIR/windows: the DLL's build, the hosts, the case files and
# a fresh Wine prefix.  Installs the cross compiler and Wine from Debian's
# packages when they are missing (as root, or through sudo).
#
# The last line is "windows: N passed, M failed"; the exit status is non-zero
# when anything failed.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 LINUX_BUILD_DIR" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=$(cd "$1" && pwd) || exit 2
out=$linux_build/windows
triplet=i686-w64-mingw32
jobs=$(nproc 2>/dev/null || echo 2)

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $*"; }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }
finish() {
  # Stops the Wine server of this run's prefix, if one was started.
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  echo "windows: $passed passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
  exit $?
}
# Runs a step whose failure leaves nothing further to test.
step() {
  local what=$1
  shift
  if "$@" >"$out/step.log" 2>&1; then
    echo "done $what"
  else
    cat "$out/step.log"
    fail "$what"
    finish
  fi
}

# ---- what the tests need ----------------------------------------------------

have_wine32() {
  # The 32-bit Wine loader and its Windows-side DLLs.
  dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'
}
missing=()
command -v $triplet-g++ >/dev/null || missing+=(g++-mingw-w64-i686)
command -v wine >/dev/null || missing+=(wine)
have_wine32 || missing+=(wine32:i386)
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq g++-mingw-w64-i686 wine wine32:i386
fi

mkdir -p "$out"
# The win32 thread model's compilers, when installed, need no threading DLL.
cc=$(command -v $triplet-gcc-win32 || command -v $triplet-gcc)
objdump=$triplet-objdump

# ---- builds ------------------------------------------------------------------

echo "== building Dravin.dll"
step "cross configure with cmake/mingw-w64-i686.cmake" \
  cmake -S "$src" -B "$out/dll" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_BUILD_TESTS=OFF -DDRAVIN_BUILD_EXAMPLES=OFF
step "cross build of Dravin.dll and libDravin.dll.a" \
  cmake --build "$out/dll" -j"$jobs"
dll=$out/dll/src/Dravin.dll
implib=$out/dll/src/libDravin.dll.a
if [ -f "$dll" ] && [ -f "$implib" ]; then
  pass "the build made Dravin.dll and its import library libDravin.dll.a"
else
  fail "the build made no Dravin.dll or no libDravin.dll.a in $out/dll/src"
  finish
fi

host_flags=(-std=c11 -O2 -Wall -Wextra -msse2 -mfpmath=sse -ffp-contract=off -I"$src/include")
step "build of the Windows host (dynamic loading)" \
  "$cc" "${host_flags[@]}" "$src/tests/windows/dravin_host.c" -o "$out/dravin_host.exe"
# Next to the DLL, so that the loader finds it when the program starts.
step "build of the Windows host linked with the import library" \
  "$cc" "${host_flags[@]}" "$src/tests/windows/linked_host.c" -L"$out/dll/src" -lDravin \
    -o "$out/dll/src/linked_host.exe"

echo "== cases from the Linux build"
step "build of the case generator in $linux_build" \
  cmake --build "$linux_build" --target dravin_make_windows_cases -j"$jobs"
rm -rf "$out/cases"
step "case generator run on the Linux library" \
  "$linux_build/tests/dravin_make_windows_cases" "$out/cases"
cat "$out/step.log"

# ---- the file itself ---------------------------------------------------------

echo "== export and import tables"
"$objdump" -p "$dll" >"$out/objdump-p.txt"
# The export table's rows as "ordinal name", and how many addresses it holds.
exports=$(awk '
  /Export Address Table -- Ordinal Base/ { base = $NF }
  /^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
  names && /^[[:space:]]*$/ { names = 0 }
  names && match($0, /\[ *[0-9]+\]/) {
    idx = substr($0, RSTART + 1, RLENGTH - 2) + 0
    rest = substr($0, RSTART + RLENGTH)
    # Newer objdump prints the biased ordinal as well: +base[   1]
    if (match(rest, /\+base\[ *[0-9]+\]/)) {
      ord = substr(rest, RSTART + 6, RLENGTH - 7) + 0
      rest = substr(rest, RSTART + RLENGTH)
    } else {
      ord = idx + base
    }
    gsub(/^[[:space:]]+|[[:space:]]+$/, "", rest)
    print ord, rest
  }' "$out/objdump-p.txt" | sort -n | paste -sd' ')
addresses=$(awk '/^[[:space:]]*\[ *[0-9]+\] \+base\[ *[0-9]+\] +[0-9a-fA-F]+ +Export RVA/' \
  "$out/objdump-p.txt" | wc -l)
expected_exports=$(grep -v '^#' "$src/src/exports/exports.txt" | awk 'NF { printf "%s%d %s", (n++ ? " " : ""), n, $1 }')
expected_count=$(grep -v '^#' "$src/src/exports/exports.txt" | awk 'NF' | wc -l)
if [ "$exports" = "$expected_exports" ] && [ "$addresses" -eq "$expected_count" ]; then
  pass "exports exactly $expected_exports (ordinal name)"
else
  fail "exports: '$exports' with $addresses addresses; expected '$expected_exports' with $expected_count"
fi
grep -E '^\s*\[ *[0-9]+\] \+base|Ordinal Base|^\s*\[ *[0-9]+\] [A-Za-z_]' "$out/objdump-p.txt" | sed 's/^/       /'

# No data exports: every exported address lies in the code section.
image_base=$(awk '$1 == "ImageBase" { print $2 }' "$out/objdump-p.txt")
read -r text_vma text_size < <("$objdump" -h "$dll" | awk '$2 == ".text" { print $4, $3 }')
outside=""
if [ -n "$image_base" ] && [ -n "$text_vma" ]; then
  text_lo=$((16#$text_vma - 16#$image_base))
  text_hi=$((text_lo + 16#$text_size))
  for rva in $(awk '/^[[:space:]]*\[ *[0-9]+\] \+base\[ *[0-9]+\] +[0-9a-fA-F]+ +Export RVA/ { print $(NF - 2) }' \
                 "$out/objdump-p.txt"); do
    if ! [[ $rva =~ ^[0-9a-fA-F]+$ ]] || [ $((16#$rva)) -lt "$text_lo" ] || [ $((16#$rva)) -ge "$text_hi" ]; then
      outside+=" $rva"
    fi
  done
else
  outside=" (no ImageBase or .text section found)"
fi
if [ -z "$outside" ] && [ "$addresses" -gt 0 ]; then
  pass "every export is code in .text (no data exports)"
else
  fail "exports outside .text:$outside"
fi

imports=$(awk '/DLL Name:/ { print $3 }' "$out/objdump-p.txt" | sort | paste -sd' ')
if [ "$imports" = "KERNEL32.dll msvcrt.dll" ]; then
  pass "imports only KERNEL32.dll and msvcrt.dll"
else
  fail "imports: $imports (expected KERNEL32.dll msvcrt.dll)"
fi
grep 'DLL Name:' "$out/objdump-p.txt" | sed 's/^\s*/       /'

# The runtime is linked in from its archives, and no threading runtime is
# among them, not even statically.
map=$out/dll/src/Dravin.map
members=$(grep -oE 'lib[A-Za-z0-9_+-]+\.a\(' "$map" 2>/dev/null | sort -u | tr -d '(' | paste -sd' ')
if [[ " $members " == *" libgcc.a "* ]] && [[ " $members " != *winpthread* ]]; then
  pass "link map: runtime archives linked in ($members), no libwinpthread"
else
  fail "link map $map: archives linked in: '${members:-none found}'"
fi

# The Microsoft compiler's callers pop the hidden result pointer themselves:
# the conversions must return with a plain ret, never ret $4.
"$objdump" -d "$dll" >"$out/objdump-d.txt"
for fn in getMas getGPS; do
  rets=$(awk -v name="<_$fn>:" '
    $2 == name { inside = 1; next }
    inside && /^[0-9a-f]+ <.*>:$/ { exit }
    inside && /\tret/ { sub(/.*\t/, ""); print }' "$out/objdump-d.txt" | sort -u | paste -sd',')
  if [ "$rets" = "ret" ]; then
    pass "$fn returns with a plain ret"
  else
    fail "$fn returns with '${rets:-nothing found}', expected only a plain ret"
  fi
done

# ---- under Wine ------------------------------------------------------------

echo "== under Wine"
export WINEPREFIX=$out/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install dialogs
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
step "fresh Wine prefix in $WINEPREFIX" timeout 180 wineboot --init
timeout 60 wineserver -w

# Runs a Windows program and adds up its "N passed, M failed" line.
run_host() {
  local log=$1
  shift
  # The C runtime writes CR LF line ends.
  "$@" 2>"$log.stderr" | tr -d '\r' >"$log"
  local status=${PIPESTATUS[0]} counts
  cat "$log"
  counts=$(tail -n 1 "$log" | sed -n 's/^[a-z-]*: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p')
  if [ -z "$counts" ]; then
    cat "$log.stderr"
    fail "$* ended without its summary (exit status $status)"
    return
  fi
  passed=$((passed + ${counts% *}))
  failed=$((failed + ${counts#* }))
  [ "$status" -eq 0 ] || [ "${counts#* }" -ne 0 ] || fail "$* exited with status $status"
}

win_dll=$(winepath -w "$dll" 2>/dev/null)
# The tables name their grid files relative to the case folder.
cd "$out/cases" || finish
run_host "$out/cases.log" timeout 300 wine "$out/dravin_host.exe" cases "$win_dll" cases.txt
run_host "$out/traces.log" timeout 120 wine "$out/dravin_host.exe" traces "$win_dll" traces.txt

cd "$out/dll/src" || finish
run_host "$out/linked.log" timeout 60 wine linked_host.exe

# ---- the grid API's DLL ------------------------------------------------------

echo "== DravinGrid.dll"
grid_dll=$out/dll/src/grid_api/DravinGrid.dll
grid_list=$src/src/grid_api/exports.txt
if [ -f "$grid_dll" ] && [ -f "$out/dll/src/grid_api/libDravinGrid.dll.a" ]; then
  pass "the build made DravinGrid.dll and its import library libDravinGrid.dll.a"
  grid_table=$("$objdump" -p "$grid_dll")
  grid_names=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { t = 1; next } t && /^[[:space:]]*$/ { t = 0 } t { print $NF }' \
    <<<"$grid_table" | sort | paste -sd' ')
  grid_want=$(grep -v '^#' "$grid_list" | awk 'NF' | sort | paste -sd' ')
  grid_rvas=$(grep -c 'Export RVA' <<<"$grid_table")
  if [ "$grid_names" = "$grid_want" ] && [ "$grid_rvas" -eq "$(wc -w <<<"$grid_want")" ]; then
    pass "DravinGrid.dll exports exactly its list: $grid_names"
  else
    fail "DravinGrid.dll exports '$grid_names' ($grid_rvas addresses); its list is '$grid_want'"
  fi
  grid_imports=$(awk '/DLL Name:/ { print $3 }' <<<"$grid_table" | sort | paste -sd' ')
  if [ "$grid_imports" = "KERNEL32.dll msvcrt.dll" ]; then
    pass "DravinGrid.dll imports only KERNEL32.dll and msvcrt.dll"
  else
    fail "DravinGrid.dll imports: $grid_imports (expected KERNEL32.dll msvcrt.dll)"
  fi
  step "build of the grid API's Windows host" \
    "$cc" "${host_flags[@]}" "$src/tests/windows/grid_host.c" -o "$out/grid_host.exe"
  cd "$out/cases" || finish
  run_host "$out/grid.log" timeout 300 wine "$out/grid_host.exe" "$(winepath -w "$grid_dll" 2>/dev/null)" \
    "$(winepath -w "$grid_list" 2>/dev/null)" cases.txt
else
  fail "the build made no DravinGrid.dll or no libDravinGrid.dll.a in $out/dll/src/grid_api"
fi

finish
