#!/usr/bin/env bash
# Builds the benchmarks and runs them all: the medians of repeated runs,
# then one table of each figure beside its baseline from the same run, and
# the table of the grid API's kernels.
# Extra arguments go to the benchmark (e.g. --benchmark_filter=large).
# Needs Google Benchmark; PROJ's library and cct for the PROJ baselines.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDRAVIN_BUILD_TESTS=OFF \
  -DDRAVIN_BUILD_EXAMPLES=OFF -DDRAVIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j8 >/dev/null
tool=()
if [ -x build-bench/tools/dravin ]; then
  tool=(--dravin_tool="$PWD/build-bench/tools/dravin")
fi
# The repetitions of every benchmark in random turns, so that the load of
# a shared machine falls on each figure and its baseline alike.
build-bench/bench/dravin_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true "${tool[@]}" "$@"
# Then each kernel of the grid API forced in turn, in one process.
echo
build-bench/bench/dravin_kernel_bench
