/*
 * Converts points only where the grid's answer holds, and hands any other point back as it came.
 * Each conversion runs through the longitudes wrapShifts offers, converts at the shifted one and
 * undoes the shift on the result. The area bounds GPS points, so toMasInArea tests its input while
 * the two inverse conversions test the point they found.
 */
#include "defined_area.h"

#include <cmath>

#include "interpolation.h"

namespace dravin {

DefinedArea definedArea(const OffsetGrid &grid, const GridTag *tag)
{
    DefinedArea a{};
    a.grid = &grid;
    a.range = grid.positions != nullptr ? acceptedRange(grid) : GridRange{0, 0, 0, 0};
    if (tag != nullptr) {
        a.tagged = true;
        a.west = tag->west;
        a.south = tag->south;
        a.east = tag->east;
        a.north = tag->north;
        // A tag can widen the edge tolerance but not bring it below kEdgeTolerance.
        a.tolerance = tag->edgeTolerance > kEdgeTolerance ? tag->edgeTolerance : kEdgeTolerance;
    } else {
        a.west = a.range.xFirst;
        a.south = a.range.yFirst;
        a.east = a.range.xLast;
        a.north = a.range.yLast;
    }
    return a;
}

int wrapShifts(const DefinedArea &a, double x, double shifts[3])
{
    int n = 0;
    shifts[n++] = 0.0;
    // A degree to spare: a Mas point may lie up to its offset beyond the
    // frame and still have its GPS point inside.
    if (x + 360.0 <= a.range.xLast + 1.0 && x + 360.0 >= a.range.xFirst - 1.0)
        shifts[n++] = 360.0;
    // For a range of 170 to 190, x = -175 gives 0 and +360, since 185 lies within 169 to 191. A
    // NaN fails both tests and leaves the 0 alone.
    if (x - 360.0 >= a.range.xFirst - 1.0 && x - 360.0 <= a.range.xLast + 1.0)
        shifts[n++] = -360.0;
    return n;
}

namespace {


}  // namespace

AreaPoint toMasInArea(const DefinedArea &a, double y, double x)
{
    double shifts[3];
    const int n = wrapShifts(a, x, shifts);
    for (int i = 0; i < n; ++i) {
        const double xs = x + shifts[i];
        if (inDefinedArea(a, y, xs))
            return convertedBack(addOffset(*a.grid, y, xs), shifts[i]);
    }
    return passedThrough(y, x);
}

AreaPoint toGpsInArea(const DefinedArea &a, double y, double x)
{
    double shifts[3];
    const int n = wrapShifts(a, x, shifts);
    for (int i = 0; i < n; ++i) {
        const double xs = x + shifts[i];
        if (!insideGrid(*a.grid, y, xs))
            continue;
        const GeoPoint p = subtractOffset(*a.grid, y, xs);
        if (inDefinedArea(a, p.y, p.x))
            return convertedBack(p, shifts[i]);
    }
    return passedThrough(y, x);
}

AreaPoint toGpsExactInArea(const DefinedArea &a, double y, double x)
{
    // exactInverse would report a NaN as not converged; here it counts as outside and keeps its
    // bits.
    if (std::isnan(x) || std::isnan(y))
        return passedThrough(y, x);
    double shifts[3];
    const int n = wrapShifts(a, x, shifts);
    AreaPoint failed = passedThrough(y, x);
    for (int i = 0; i < n; ++i) {
        const ExactInverse r = exactInverse(*a.grid, a.range, y, x + shifts[i]);
        // Must precede the converged test: exactInverse sets converged for outside too, with the
        // Mas point itself as the answer.
        if (r.outcome == InverseOutcome::outside || r.outcome == InverseOutcome::preimageOutside)
            continue;
        if (!r.converged) {
            // Kept unless another shift finds the point.
            if (failed.outcome == PointOutcome::outside) {
                GeoPoint last = r.gps;
                last.x -= shifts[i];
                failed = AreaPoint{last, PointOutcome::notConverged, r.outcome};
            }
            continue;
        }
        if (inDefinedArea(a, r.gps.y, r.gps.x))
            return convertedBack(r.gps, shifts[i]);
    }
    return failed;
}

}  // namespace dravin
