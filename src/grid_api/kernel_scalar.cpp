#include <cstring>

#include "batch.h"
#include "interpolation.h"

namespace dravin::grid_api {

void convertScalar(const OffsetGrid &grid, Direction direction, const PointArrays &a, std::size_t first,
                   std::size_t count)
{
    for (std::size_t i = first; i < first + count; ++i) {
        const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i);
        double x, y;
        std::memcpy(&x, a.x + k * a.xStride, sizeof x);
        std::memcpy(&y, a.y + k * a.yStride, sizeof y);
        const GeoPoint p = direction == Direction::toMas ? addOffset(grid, y, x) : subtractOffset(grid, y, x);
        std::memcpy(a.outX + k * a.outXStride, &p.x, sizeof p.x);
        std::memcpy(a.outY + k * a.outYStride, &p.y, sizeof p.y);
    }
}

}  // namespace dravin::grid_api
