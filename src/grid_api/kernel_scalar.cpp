/*
 * Converts points one at a time, or finds their grid set members, with areaLanes turning a defined
 * area into the bounds that vector code compares against. The point loops read x and y through
 * byte strides and number points from first in the caller's arrays, while left and status start at
 * 0. An AreaLanes from areaLanes carries a pointer to its DefinedArea, which convertScalarInArea
 * follows to decide each point.
 */
#include <cmath>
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
        // Strides count bytes, and memcpy puts no alignment demand on the caller's arrays. Both
        // inputs are read before either output is written, so a point may be converted in place.
        std::memcpy(&x, a.x + k * a.xStride, sizeof x);
        std::memcpy(&y, a.y + k * a.yStride, sizeof y);
        const GeoPoint p = direction == Direction::toMas ? addOffset(grid, y, x) : subtractOffset(grid, y, x);
        std::memcpy(a.outX + k * a.outXStride, &p.x, sizeof p.x);
        std::memcpy(a.outY + k * a.outYStride, &p.y, sizeof p.y);
    }
}

// Converts nothing and leaves the outputs untouched: each point goes into left, which needs room
// for count entries. convertSetLanes ends with this for its last points, fewer than LANES, and
// adds the count to its own.
std::size_t convertSetScalar(const GridSet &set, const PointArrays &a, std::size_t first, std::size_t count,
                             SetPoint *left)
{
    for (std::size_t i = first; i < first + count; ++i) {
        const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i);
        SetPoint &p = left[i - first];
        std::memcpy(&p.x, a.x + k * a.xStride, sizeof p.x);
        std::memcpy(&p.y, a.y + k * a.yStride, sizeof p.y);
        p.index = i;
        p.shift = 0.0;
        p.member = memberAt(set, p.x, p.y, &p.shift);
    }
    return count;
}

AreaLanes areaLanes(const DefinedArea &a, bool nanOutside)
{
    AreaLanes l;
    // An untagged area gets infinite edges, so the range alone bounds it below.
    l.west = a.tagged ? a.west - a.tolerance : -INFINITY;
    l.east = a.tagged ? a.east + a.tolerance : INFINITY;
    l.south = a.tagged ? a.south - a.tolerance : -INFINITY;
    l.north = a.tagged ? a.north + a.tolerance : INFINITY;
    // The nearer of each edge and the range's end; a NaN edge stays, as it
    // turns every point away.
    const auto higher = [](double edge, double end) { return !(edge <= end) ? edge : end; };
    const auto lower = [](double edge, double end) { return !(edge >= end) ? edge : end; };
    l.inWest = higher(l.west, a.range.xFirst);
    l.inEast = lower(l.east, a.range.xLast);
    l.inSouth = higher(l.south, a.range.yFirst);
    l.inNorth = lower(l.north, a.range.yLast);
    if (a.grid == nullptr || a.grid->recordCount == 0)
        l.inWest = l.inEast = NAN;  // the empty grid accepts no point
    l.wrapLow = a.range.xFirst - 1.0;
    l.wrapHigh = a.range.xLast + 1.0;
    l.nanOutside = nanOutside;
    // Keeps the address, not a copy: the DefinedArea must outlive the returned lanes.
    l.rule = &a;
    return l;
}

// The rule itself, point by point; the area the lanes see is only asked
// for the NaN of points outside.
std::size_t convertScalarInArea(const OffsetGrid &grid, Direction direction, const PointArrays &a, std::size_t first,
                                std::size_t count, const AreaLanes &area, signed char *status)
{
    const DefinedArea *rule = area.rule;
    for (std::size_t i = first; i < first + count; ++i) {
        const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i);
        double x, y;
        std::memcpy(&x, a.x + k * a.xStride, sizeof x);
        std::memcpy(&y, a.y + k * a.yStride, sizeof y);
        const AreaPoint r = direction == Direction::toMas ? toMasInArea(*rule, y, x) : toGpsInArea(*rule, y, x);
        const bool converted = r.outcome == PointOutcome::converted;
        const GeoPoint p = converted || !area.nanOutside ? r.point : GeoPoint{NAN, NAN};
        std::memcpy(a.outX + k * a.outXStride, &p.x, sizeof p.x);
        std::memcpy(a.outY + k * a.outYStride, &p.y, sizeof p.y);
        // With first 8, point 10 has its status at index 2 but its outputs at 10 strides.
        status[i - first] = converted ? DRAVIN_POINT_CONVERTED : DRAVIN_POINT_OUTSIDE;
    }
    (void)grid;
    return 0;
}

}  // namespace dravin::grid_api
