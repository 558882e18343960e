// Which points a loaded grid serves: the lookup's range test, and the ends
// of the range it accepts on each axis.
#ifndef DRAVIN_GRID_RANGE_H
#define DRAVIN_GRID_RANGE_H

#include "offset_grid.h"

namespace dravin {

// True when interpolateOffset looks the point (x, y), degrees, up in the
// grid; false where it answers a zero offset without a lookup: outside the
// range, for an empty grid and for a NaN coordinate.
bool insideGrid(const OffsetGrid &grid, double y, double x);

// The accepted range on both axes, degrees, both ends included: the lower
// bound, and the largest double the range test still accepts.
struct GridRange {
    double xFirst, xLast;
    double yFirst, yLast;
};

// For a loaded (non-empty) grid.
GridRange acceptedRange(const OffsetGrid &grid);

}  // namespace dravin

#endif
