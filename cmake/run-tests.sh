#!/usr/bin/env bash
# The whole test suite: the optimised build under CTest; the same suite
# built with the address and undefined-behaviour sanitizers (g++, then clang
# with the fuzz targets and extra checks on the library's own code); two
# minutes of fuzzing for each fuzz target; the concurrency tests under the
# thread sanitizer; the unit tests under valgrind; the Windows DLL and tool
# under Wine; and cross builds for aarch64 and big-endian s390x run under
# QEMU (their unit tests and tool tables, and the whole x86-64 case table:
# the QEMU runs replay the same points as the native one).  Installs what it
# needs from Debian's packages when missing (as root).  Each platform runs
# whatever happened to the others; the last lines say, one per platform,
# whether it passed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8  # the machine is shared

missing=()
command -v pkg-config >/dev/null || missing+=(pkgconf)
command -v valgrind >/dev/null || missing+=(valgrind)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
command -v clang++ >/dev/null || missing+=(clang)
compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null || missing+=(libclang-rt-14-dev)
command -v llvm-symbolizer >/dev/null || missing+=(llvm)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# PROJ's library and its cct, for the agreement test and the benchmarks'
# baselines.
if ! pkg-config --exists proj || ! command -v cct >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libproj-dev proj-bin
fi

# The importer's tests: Debian's published NTv2 grids, GDAL and its Python
# bindings to make GeoTIFF grids from them, libtiff to read those.
if [ ! -f /usr/share/proj/BETA2007.gsb ] || ! command -v gdal_translate >/dev/null ||
   ! /usr/bin/python3 -c "import osgeo.gdal" 2>/dev/null || ! pkg-config --exists libtiff-4; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq proj-data gdal-bin python3-gdal libtiff-dev
fi

# Linux x86-64: every section stops at its first failure.
linux_stages() {
echo "== optimised build"
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-tests -j"$jobs"
ctest --test-dir build-tests --output-on-failure -j"$jobs"

echo "== Python package"
# Debian's interpreter and packages only (nothing from PyPI): the package
# installed the documented way into a fresh environment, then its tests,
# held to the bits of the optimised build's libDravin.so.
python_packages=(python3-venv python3-pip python3-setuptools python3-wheel python3-numpy
  python3-pandas python3-dask python3-distributed python3-matplotlib python3-pytest python3-pyproj
  proj-data)
python_missing=()
for package in "${python_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || python_missing+=("$package")
done
if [ ${#python_missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${python_missing[@]}"
fi
rm -rf build-python
/usr/bin/python3 -m venv --system-site-packages build-python/env
build-python/env/bin/pip install --quiet --no-build-isolation --no-index ./python
(cd build-python && DRAVIN_LIBRARY="$PWD/../build-tests/src/libDravin.so" \
  env/bin/python -m pytest -q -p no:cacheprovider ../python/tests)

echo "== address and undefined-behaviour sanitizers (g++)"
sanitize="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build-sanitize -j"$jobs"
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -E '^package_'

echo "== address and undefined-behaviour sanitizers (clang), fuzz targets"
# The same checks, coverage for the fuzzer on every object, and on the
# library's own sources clang's checks of value-changing implicit
# conversions and unsigned wrap-around.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDRAVIN_BUILD_FUZZER=ON -DDRAVIN_BUILD_EXAMPLES=OFF \
  -DCMAKE_C_FLAGS="$sanitize -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DDRAVIN_LIBRARY_SANITIZE_FLAGS="-fsanitize=implicit-conversion,unsigned-integer-overflow" >/dev/null
cmake --build build-fuzz -j"$jobs" --target dravin_tests dravin_fault_tests dravin_grid_kernel_tests \
  dravin_load_replay dravin_lookup_replay dravin_grid_open_replay dravin_load_fuzzer dravin_lookup_fuzzer \
  dravin_grid_open_fuzzer dravin_ntv2_replay dravin_geotiff_replay dravin_ntv2_fuzzer dravin_geotiff_fuzzer
# The grid file's targets live in tests/fuzz, the importer's readers' in
# tests/import; all keep their corpus under tests/fuzz.  Grid objects are
# opened from the load target's files.
fuzz_targets="load lookup grid_open ntv2 geotiff"
corpus_of() { if [ "$1" = grid_open ]; then echo load; else echo "$1"; fi; }
fuzz_binary() {
  case $1 in
    ntv2|geotiff) echo "build-fuzz/tests/import/dravin_$1_$2" ;;
    *) echo "build-fuzz/tests/fuzz/dravin_$1_$2" ;;
  esac
}
# Only these targets are built here, so they are run by name, not by CTest.
(cd build-fuzz/tests && TMPDIR=$PWD ./dravin_tests --gtest_brief=1 && TMPDIR=$PWD ./dravin_fault_tests --gtest_brief=1)
(cd build-fuzz/tests/grid_api && TMPDIR=$PWD ./dravin_grid_kernel_tests --gtest_brief=1)
for target in $fuzz_targets; do
  inputs=(tests/fuzz/corpus/$(corpus_of $target))
  [ -d tests/fuzz/regressions/$target ] && inputs+=(tests/fuzz/regressions/$target)
  if ! "$(fuzz_binary $target replay)" "${inputs[@]}" >build-fuzz/replay-$target.log 2>&1; then
    cat build-fuzz/replay-$target.log
    exit 1
  fi
  tail -n 1 build-fuzz/replay-$target.log
done

echo "== fuzzing, 120 s per target"
# All targets at once, each from the committed corpus and regressions.  A
# crash, a leak, an input running over 10 s, or an allocation over 64 MiB
# (no forged header may make the loader or a reader ask for much) fails
# the run.
for target in $fuzz_targets; do
  work=build-fuzz/fuzz-$target
  rm -rf "$work" && mkdir -p "$work/corpus"
  cp tests/fuzz/corpus/$(corpus_of $target)/* "$work/corpus/"
  [ -d tests/fuzz/regressions/$target ] && cp tests/fuzz/regressions/$target/* "$work/corpus/"
  ASAN_OPTIONS=detect_leaks=1 "$(fuzz_binary $target fuzzer)" -max_total_time=120 -malloc_limit_mb=64 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$work/fuzz.log" 2>&1 &
  eval "pid_$target=$!"
done
fuzz_failed=0
for target in $fuzz_targets; do
  eval "pid=\$pid_$target"
  log=build-fuzz/fuzz-$target/fuzz.log
  if wait "$pid"; then
    echo "$target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)"
    grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$log" | sed "s/^/$target: /"
  else
    echo "$target: FAILED"
    tail -n 60 "$log"
    fuzz_failed=1
  fi
done
[ "$fuzz_failed" -eq 0 ]

echo "== thread sanitizer, concurrency tests"
tsan="-fsanitize=thread -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_BUILD_EXAMPLES=OFF \
  -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS="$tsan" >/dev/null
cmake --build build-tsan -j"$jobs" --target dravin_tests
(cd build-tsan/tests && TMPDIR=$PWD TSAN_OPTIONS=halt_on_error=1 ./dravin_tests --gtest_filter='*thread*')
# The grid API's thread tests use the shared libraries, which g++ links
# with the sanitizer's runtime.
cmake -S . -B build-tsan-grid -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_BUILD_EXAMPLES=OFF -DDRAVIN_BUILD_TOOLS=OFF \
  -DDRAVIN_BUILD_BENCHMARKS=OFF -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS="$tsan" \
  -DCMAKE_SHARED_LINKER_FLAGS="$tsan" >/dev/null
cmake --build build-tsan-grid -j"$jobs" --target dravin_grid_api_tests
(cd build-tsan-grid/tests/grid_api && TMPDIR=$PWD TSAN_OPTIONS=halt_on_error=1 \
  ./dravin_grid_api_tests --gtest_filter='*thread*')

echo "== valgrind"
for program in dravin_tests dravin_fault_tests grid_api/dravin_grid_kernel_tests grid_api/dravin_grid_api_tests; do
  # valgrind cannot run AVX-512: the grid API is given its AVX2 kernel.
  (cd build-tests/tests && TMPDIR=$PWD DRAVIN_GRID_KERNEL=avx2 valgrind --quiet --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect ./$program --gtest_brief=1)
done

}

# Both Windows parts run even when one fails.
windows_stages() {
  local status=0
  echo "== Windows DLL under Wine"
  bash tests/windows/run-windows-tests.sh build-tests || status=1
  echo "== Windows tool under Wine"
  bash tests/windows/run-windows-tool-tests.sh build-tests || status=1
  return $status
}

cross_stages() {
  echo "== $1 Linux under QEMU"
  bash tests/cross/run-cross-tests.sh build-tests "$1"
}

results=()
run_platform() {
  local name=$1 status
  shift
  set +e
  (set -e; "$@")
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then results+=("$name: passed"); else results+=("$name: failed"); fi
}
run_platform "Linux x86-64" linux_stages
run_platform "Windows under Wine (DLL and tool)" windows_stages
run_platform "aarch64 Linux under QEMU" cross_stages aarch64
run_platform "s390x Linux under QEMU" cross_stages s390x

echo "== platforms"
printf '%s\n' "${results[@]}"
! printf '%s\n' "${results[@]}" | grep -q ': failed$'
