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

// The limits the lookup tests against, worked out at load, in the same
// comparisons: a NaN fails them, and the empty grid's zero limits accept
// nothing.
bool insideGrid(const OffsetGrid &g, double y, double x)
{
    return x >= g.rangeLow[0] && x + 1 <= g.rangeHigh[0] && y >= g.rangeLow[1] &&
           y + 1 <= g.rangeHigh[1];
}

GridRange acceptedRange(const OffsetGrid &g)
{
    return GridRange{g.rangeLow[0], lastAccepted(g.rangeHigh[0]), g.rangeLow[1],
                     lastAccepted(g.rangeHigh[1])};
}

}  // namespace dravin
