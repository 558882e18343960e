#!/usr/bin/env bash
# Cross-builds the library, its tests and the tool for a Linux target, in the
# Release type that users build (as python/setup.py does), and
# runs them under QEMU user mode against the answers of the x86-64 build.
#
#     bash tests/cross/run-cross-tests.sh LINUX_BUILD_DIR TARGET
#
# TARGET is aarch64 (64-bit ARM) or s390x (big-endian).  LINUX_BUILD_DIR is
# a configured x86-64 build of this tree with tests on; its case generator
# (tests/windows/make_cases.cpp) writes the table that the target's replay
# host must reproduce bit for bit.  Everything for the target goes into
# LINUX_BUILD_DIR/TARGET.  Installs QEMU, the cross compiler and the
# GoogleTest sources from Debian's packages when missing (as root, or
# through sudo), and unpacks Debian's libtiff for the target
# (tests/cross/target_libtiff.sh).
#
# Under QEMU: every CTest test of the cross build (unit tests, the tool's
# case tables, the fuzz corpus replays and the seed corpus check), then the
# whole case table (the same points as the native run) and the traces.
# The last line is "TARGET: N passed, M failed"; the exit status is non-zero
# when anything failed.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 LINUX_BUILD_DIR aarch64|s390x" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=$(cd "$1" && pwd) || exit 2
target=$2
case $target in
  aarch64) triplet=$target-linux-gnu debian_arch=arm64 ;;
  s390x) triplet=$target-linux-gnu debian_arch=s390x ;;
  *) echo "$0: unknown target $target" >&2; exit 2 ;;
esac
out=$linux_build/$target
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8

checks_name=$target
checks_log=$out/step.log
. "$src/tests/support/checks.sh"

missing=()
command -v qemu-$target >/dev/null || missing+=(qemu-user)
command -v $triplet-g++ >/dev/null || missing+=(g++-$triplet)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
[ ${#missing[@]} -eq 0 ] || install_packages "${missing[@]}"
mkdir -p "$out"

echo "== $target build"
# The target's own libtiff, so that the GeoTIFF reader is built and tested
# on the target too.
tiff_options=()
if tiff_line=$(bash "$src/tests/cross/target_libtiff.sh" "$debian_arch" "$out/libtiff" 2>"$out/libtiff.log"); then
  read -ra tiff_options <<<"$tiff_line"
else
  cat "$out/libtiff.log"
  fail "no libtiff for $debian_arch: the GeoTIFF reader is not built for $target"
fi
step "cross configure with cmake/$triplet.cmake" \
  cmake -S "$src" -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/$triplet.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DDRAVIN_BUILD_EXAMPLES=OFF -DDRAVIN_BUILD_BENCHMARKS=OFF "${tiff_options[@]}"
if grep -q "libtiff not found" "$checks_log"; then
  fail "the cross configure found no libtiff: the GeoTIFF reader is not built for $target"
else
  pass "the GeoTIFF reader is built against $debian_arch's libtiff"
fi
step "cross build" cmake --build "$out/build" -j"$jobs"

echo "== $target tests under QEMU"
# The address-space cap of the out-of-memory test would limit QEMU itself,
# and its death test execs the test program again, which QEMU user mode
# can't follow: it runs natively only.  So does the grid API's fork test:
# QEMU user mode fails its own checks on a fork in a process with threads.
if ctest --test-dir "$out/build" -j"$jobs" --output-on-failure -E 'allocation_that_fails|forked_child' \
  >"$out/ctest.log" 2>&1; then
  pass "$(grep -E 'tests passed' "$out/ctest.log")"
else
  grep -vE '^ *(Start|[0-9]+/[0-9]+ Test +#[0-9]+:.*Passed)' "$out/ctest.log" | tail -n 80
  fail "ctest: $(grep -E 'tests passed' "$out/ctest.log")"
fi

echo "== $target replay of the x86-64 case table"
step "build of the case generator in $linux_build" \
  cmake --build "$linux_build" --target dravin_make_windows_cases -j"$jobs"
rm -rf "$out/cases"
step "case generator run on the x86-64 library" "$linux_build/tests/dravin_make_windows_cases" "$out/cases"
cat "$out/step.log"

qemu=(qemu-$target -L /usr/$triplet)
replay=$out/build/tests/cross/dravin_replay_cases
# Adds up a replay's "N passed, M failed" line.
run_replay() {
  local mode=$1 table=$2 log=$out/replay-$1.log counts
  (cd "$out/cases" && timeout 600 "${qemu[@]}" "$replay" "$mode" "$target" "$table") \
    >"$log" 2>"$log.stderr"
  local status=$?
  grep -vE '^ok ' "$log"
  counts=$(tail -n 1 "$log" | sed -n 's/^.*: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p')
  if [ -z "$counts" ]; then
    tail -n 20 "$log.stderr"
    fail "replay $mode ended without its summary (exit status $status)"
    return
  fi
  passed=$((passed + ${counts% *}))
  failed=$((failed + ${counts#* }))
  [ "$status" -eq 0 ] || [ "${counts#* }" -ne 0 ] || fail "replay $mode exited with status $status"
}
run_replay cases cases.txt
run_replay traces traces.txt

finish
