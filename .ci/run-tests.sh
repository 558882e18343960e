#!/usr/bin/env bash
# The whole test suite, or the stages named on the command line:
#
#     bash .ci/run-tests.sh            # every stage, platform by platform
#     bash .ci/run-tests.sh build      # the optimised build and its ctest
#     bash .ci/run-tests.sh --list     # the stages
#
# Needs no root: the packages come from .ci/install (bash .ci/run does
# both).  Stages run from the top of the tree and keep their builds in
# build-*; a stage that tests a build (python, valgrind, windows, aarch64,
# s390x) needs the build stage's build-tests.  DRAVIN_JOBS caps the build
# jobs (at most 8 by default: the machine is shared).
#
# Each platform runs whatever happened to the others, and within a platform
# every stage runs; the last lines say, one per platform, whether it passed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${DRAVIN_JOBS:-$(nproc)}
[ -n "${DRAVIN_JOBS:-}" ] || [ "$jobs" -le 8 ] || jobs=8

# ---- the stages --------------------------------------------------------------
# One line each: the platform it counts for, its name, and the command.  A new
# stage is one line here (a script in its own area, e.g. js/run-tests.sh) and
# its Debian packages in .ci/packages.
stage_platforms=() stage_names=() stage_commands=()
stage() { stage_platforms+=("$1"); stage_names+=("$2"); stage_commands+=("$3"); }
stage "Linux x86-64"                      build    build_stage
stage "Linux x86-64"                      python   python_stage
stage "Linux x86-64"                      sanitize sanitize_stage
stage "Linux x86-64"                      fuzz     fuzz_stage
stage "Linux x86-64"                      tsan     tsan_stage
stage "Linux x86-64"                      valgrind valgrind_stage
stage "Windows under Wine (DLL and tool)" windows-dll  "bash tests/windows/run-windows-tests.sh build-tests"
stage "Windows under Wine (DLL and tool)" windows-tool "bash tests/windows/run-windows-tool-tests.sh build-tests"
stage "aarch64 Linux under QEMU"          aarch64  "bash tests/cross/run-cross-tests.sh build-tests aarch64"
stage "s390x Linux under QEMU"            s390x    "bash tests/cross/run-cross-tests.sh build-tests s390x"
stage "PostgreSQL 15 with PostGIS"        postgres "bash postgres/run-tests.sh"
stage "SQLite and GeoPackage"             sqlite   "bash sqlite/run-tests.sh build-tests"
stage "WebAssembly (node, Chromium)"      js       "bash js/run-tests.sh"
stage "R 4.2 with sf"                     r        "bash r/run-tests.sh"

build_stage() {
  echo "== optimised build"
  cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_BUILD_BENCHMARKS=ON >/dev/null
  cmake --build build-tests -j"$jobs"
  ctest --test-dir build-tests --output-on-failure -j"$jobs"
}

python_stage() {
  echo "== Python package"
  # Debian's interpreter and packages only (nothing from PyPI): the package
  # installed the documented way into a fresh environment, then its tests,
  # held to the bits of the optimised build's libDravin.so.
  rm -rf build-python
  /usr/bin/python3 -m venv --system-site-packages build-python/env
  build-python/env/bin/pip install --quiet --no-build-isolation --no-index ./python
  (cd build-python && DRAVIN_LIBRARY="$PWD/../build-tests/src/libDravin.so" \
    env/bin/python -m pytest -q -p no:cacheprovider ../python/tests)
}

sanitize="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
sanitizer_options() {
  export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
  export UBSAN_OPTIONS=print_stacktrace=1
}

sanitize_stage() {
  echo "== address and undefined-behaviour sanitizers (g++)"
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
  cmake --build build-sanitize -j"$jobs"
  sanitizer_options
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -E '^package_'
}

# The grid file's fuzz targets live in tests/fuzz, the importer's readers' in
# tests/import; all keep their corpus under tests/fuzz.  Grid objects are
# opened from the load target's files.
fuzz_targets="load lookup grid_open grid_set ntv2 geotiff nadcon sqlite_blob"
corpus_of() { if [ "$1" = grid_open ]; then echo load; else echo "$1"; fi; }
fuzz_binary() {
  case $1 in
    ntv2|geotiff|nadcon) echo "build-fuzz/tests/import/dravin_$1_$2" ;;
    sqlite_blob) echo "build-fuzz/sqlite/tests/dravin_$1_$2" ;;
    *) echo "build-fuzz/tests/fuzz/dravin_$1_$2" ;;
  esac
}

fuzz_stage() {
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
    dravin_grid_open_fuzzer dravin_ntv2_replay dravin_geotiff_replay dravin_ntv2_fuzzer dravin_geotiff_fuzzer \
    dravin_nadcon_replay dravin_nadcon_fuzzer dravin_grid_set_replay dravin_grid_set_fuzzer dravin_sqlite_blob_replay dravin_sqlite_blob_fuzzer
  sanitizer_options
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
}

tsan_stage() {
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
  cmake --build build-tsan-grid -j"$jobs" --target dravin_grid_api_tests dravin_grid_pool_tests
  (cd build-tsan-grid/tests/grid_api && TMPDIR=$PWD TSAN_OPTIONS=halt_on_error=1 \
    ./dravin_grid_api_tests --gtest_filter='*thread*' && TMPDIR=$PWD TSAN_OPTIONS=halt_on_error=1 \
    ./dravin_grid_pool_tests)
}

valgrind_stage() {
  echo "== valgrind"
  for program in dravin_tests dravin_fault_tests grid_api/dravin_grid_kernel_tests grid_api/dravin_grid_api_tests \
      grid_api/dravin_grid_export_tests grid_api/dravin_grid_pool_tests; do
    # valgrind cannot run AVX-512: the grid API is given its AVX2 kernel.
    (cd build-tests/tests && TMPDIR=$PWD DRAVIN_GRID_KERNEL=avx2 valgrind --quiet --error-exitcode=1 --leak-check=full \
      --errors-for-leak-kinds=definite,indirect ./$program --gtest_brief=1)
  done
}

# ---- running them --------------------------------------------------------------

# Runs stage i in a subshell that stops at its first failure, and sets
# stage_status.  Called plainly: under "if" or "||" bash would ignore set -e
# inside.
run_stage() {
  set +e
  (set -e; eval "${stage_commands[$1]}")
  stage_status=$?
  set -e
}

if [ "${1:-}" = --list ]; then
  for i in "${!stage_names[@]}"; do printf '%-13s %s\n' "${stage_names[$i]}" "${stage_platforms[$i]}"; done
  exit 0
fi

results=()
if [ $# -gt 0 ]; then
  for name in "$@"; do
    found=
    for i in "${!stage_names[@]}"; do
      [ "${stage_names[$i]}" = "$name" ] && found=$i
    done
    if [ -z "$found" ]; then
      echo "$0: no stage $name (--list shows them)" >&2
      exit 2
    fi
    run_stage "$found"
    if [ "$stage_status" -eq 0 ]; then results+=("$name: passed"); else results+=("$name: failed"); fi
  done
  echo "== stages"
else
  # The platforms in the order of their first stage.
  platforms=()
  for platform in "${stage_platforms[@]}"; do
    seen=
    for p in "${platforms[@]}"; do [ "$p" != "$platform" ] || seen=1; done
    [ -n "$seen" ] || platforms+=("$platform")
  done
  for platform in "${platforms[@]}"; do
    status=passed
    for i in "${!stage_names[@]}"; do
      [ "${stage_platforms[$i]}" = "$platform" ] || continue
      run_stage "$i"
      [ "$stage_status" -eq 0 ] || status=failed
    done
    results+=("$platform: $status")
  done
  echo "== platforms"
fi
printf '%s\n' "${results[@]}"
! printf '%s\n' "${results[@]}" | grep -q ': failed$'
