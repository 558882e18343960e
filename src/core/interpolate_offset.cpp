// The offset alone and the subdivision of a coordinate, for the tool and the
// tests; apart from the conversions so that the shared library leaves them
// out.
#include "interpolation.h"
#include "lookup_kernel.h"

namespace dravin {

using namespace lookup;

std::int32_t subdivisionIndex(std::int32_t subdivisions, double v)
{
    return subdivisionOf(subdivisions, unitsInDegree(v));
}

GeoPoint interpolateOffset(const OffsetGrid &g, double y, double x)
{
    Pair d;
    if (!offsetAt(g, y, x, &d))
        return GeoPoint{0.0, 0.0};
    return point(d);
}

}  // namespace dravin
