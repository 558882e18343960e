// Which points a grid serves: the range test the lookup makes, and the ends
// of the range it accepts on each axis.
#ifndef DRAVIN_GRID_RANGE_H
#define DRAVIN_GRID_RANGE_H

#include "lane_pair.h"
#include "offset_grid.h"

namespace dravin {

// True when the lookup looks the point (x, y), degrees, up in the grid:
// x >= low and x + 1 <= high on both axes, against the limits worked out at
// load.  Written as what must hold, it turns away a NaN, for which every
// comparison is false, and the empty grid, whose limits are all zero.
ALWAYS_INLINE bool insideGrid(const OffsetGrid &g, double y, double x)
{
    return lane::inside(lane::pair(x, y), lane::pairAt(g.rangeLow), lane::pairAt(g.rangeHigh));
}

// The largest double v with v + 1 <= limit in double arithmetic, for a
// finite limit: the last coordinate an axis accepts.
double lastAccepted(double limit);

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
