// Which grid the library holds while a benchmark runs.
#ifndef DRAVIN_BENCH_GRID_STATE_H
#define DRAVIN_BENCH_GRID_STATE_H

#include "bench_data.h"

namespace bench {

// Loads the grid of layout unless it is the one loaded last; throws if it fails.
void useGrid(const GridLayout &layout);

void registerConversionBenchmarks();
void registerLoadBenchmarks();
void registerGridApiBenchmarks();
void registerAreaBenchmarks();
void registerInverseBenchmarks();
void registerNumberTextBenchmarks();

}  // namespace bench

#endif
