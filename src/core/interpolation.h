// Bilinear interpolation of the offset at a point of a loaded grid.
#ifndef DRAVIN_INTERPOLATION_H
#define DRAVIN_INTERPOLATION_H

#include <cstdint>

#include "dravin.h"
#include "offset_grid.h"

namespace dravin {

// The subdivision of its degree that v (grid units) falls in, from an even
// spacing of 1/S degree: 0 to S - 1 for every v, left of zero included.
std::int32_t subdivisionIndex(std::int32_t subdivisions, double v);

// The offset {x, y}, in degrees, at the point (x, y) given in degrees, y
// first.  Zero outside the grid, for an empty grid and for a NaN coordinate.
GeoPoint interpolateOffset(const OffsetGrid &grid, double y, double x);

// The point {x, y} with the offset there added (GPS to Mas) or subtracted
// (Mas to GPS), in degrees; the zero offset outside the grid is added or
// subtracted all the same.
GeoPoint addOffset(const OffsetGrid &grid, double y, double x);
GeoPoint subtractOffset(const OffsetGrid &grid, double y, double x);

}  // namespace dravin

#endif
