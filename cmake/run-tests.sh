#!/usr/bin/env bash
# The whole test suite: the optimised build under CTest, the same suite
# built with the address and undefined-behaviour sanitizers, the unit tests
# under valgrind, and the Windows DLL under Wine.  Installs what it needs
# from Debian's packages when missing (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

missing=()
command -v pkg-config >/dev/null || missing+=(pkgconf)
command -v valgrind >/dev/null || missing+=(valgrind)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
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

echo "== optimised build"
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-tests -j"$jobs"
ctest --test-dir build-tests --output-on-failure -j"$jobs"

echo "== address and undefined-behaviour sanitizers"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -E '^package_'

echo "== loader fuzzer (clang, libFuzzer, sanitizers)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDRAVIN_BUILD_FUZZER=ON -DDRAVIN_BUILD_EXAMPLES=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build-fuzz --target dravin_load_fuzzer -j"$jobs"
rm -rf build-fuzz/corpus && mkdir -p build-fuzz/corpus && cp data/demo.grid build-fuzz/corpus/
# A fixed seed and count: the same inputs every run.  Stderr of the library
# (its trace) is closed; findings are still reported.
if ! (cd build-fuzz && TMPDIR=$PWD ./tests/fuzz/dravin_load_fuzzer -runs=60000 -seed=1 -close_fd_mask=2 corpus) \
     >build-fuzz/fuzz.log 2>&1; then
  cat build-fuzz/fuzz.log
  exit 1
fi
tail -n 1 build-fuzz/fuzz.log

echo "== valgrind"
valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  build-tests/tests/dravin_tests --gtest_brief=1

echo "== Windows DLL under Wine"
bash tests/windows/run-windows-tests.sh build-tests
