// The one grid of the process, behind the three exports.
#ifndef DRAVIN_PROCESS_GRID_H
#define DRAVIN_PROCESS_GRID_H

#include "offset_grid.h"

namespace dravin {

// Written only by LoadFile, read by the conversions.
extern OffsetGrid gLoadedGrid;

}  // namespace dravin

#endif
