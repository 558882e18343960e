#include "grid_range.h"

#include <cmath>

namespace dravin {
namespace {

// The largest v with v + 1 <= limit in double arithmetic, the comparison
// the range test makes.
double lastAccepted(double limit)
{
    double v = limit - 1;
    while (!(v + 1 <= limit))
        v = std::nextafter(v, -INFINITY);
    while (std::nextafter(v, INFINITY) + 1 <= limit)
        v = std::nextafter(v, INFINITY);
    return v;
}

}  // namespace

// The same comparisons, in the same order and precision, as the range test
// of interpolateOffset.
bool insideGrid(const OffsetGrid &g, double y, double x)
{
    if (g.positions == nullptr || std::isnan(x) || std::isnan(y))
        return false;
    const double last = g.subdivisionStarts[g.subdivisions - 1] / kUnitsPerDegreeF64;
    return !(x < g.xMin || x + 1 > g.xMax + last || y < g.yMin || y + 1 > g.yMax + last);
}

GridRange acceptedRange(const OffsetGrid &g)
{
    const double last = g.subdivisionStarts[g.subdivisions - 1] / kUnitsPerDegreeF64;
    return GridRange{static_cast<double>(g.xMin), lastAccepted(g.xMax + last),
                     static_cast<double>(g.yMin), lastAccepted(g.yMax + last)};
}

}  // namespace dravin
