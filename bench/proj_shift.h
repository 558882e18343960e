// PROJ's hgridshift on the NTv2 export of a benchmark grid, in degrees, as
// a user would write it (the operation itself works in radians).
#ifndef DRAVIN_BENCH_PROJ_SHIFT_H
#define DRAVIN_BENCH_PROJ_SHIFT_H

#include <string>

#include <proj.h>

#include "bench_data.h"

namespace bench {

// One pipeline per grid file in one context, made on first use and
// released at exit; throws when PROJ refuses it.
PJ *projShiftOn(const std::string &gridFile);

// The same on the NTv2 export of a benchmark grid.
PJ *projShift(const GridLayout &layout);

}  // namespace bench

#endif
