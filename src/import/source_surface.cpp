// The source grid's surface as PROJ's hgridshift evaluates it: the finest
// subgrid holding the point, bilinear between its four nodes.
#include <cmath>
#include <limits>

#include "grid_import.h"
#include "source_readers.h"
#include "surface.h"

namespace dravin::import {
namespace {

// PROJ lets a point lie a little outside a subgrid's edge nodes: by a
// hundred-thousandth of the two spacings.
bool holds(const Subgrid &s, double lon, double lat)
{
    const double eps = (s.lonStep + s.latStep) * 1e-5;
    return lat + eps >= s.south && lat - eps <= s.north() && lon + eps >= s.west && lon - eps <= s.east();
}

bool contains(const Subgrid &outer, const Subgrid &inner)
{
    return holds(outer, inner.west, inner.south) && holds(outer, inner.east(), inner.north());
}

// The finest subgrid under top (itself included) that holds the point.
int finest(const SourceGrid &g, int top, double lon, double lat)
{
    int at = top;
    for (bool descended = true; descended;) {
        descended = false;
        for (std::size_t k = static_cast<std::size_t>(at) + 1; k < g.subgrids.size(); ++k)
            if (g.subgrids[k].parent == at && holds(g.subgrids[k], lon, lat)) {
                at = static_cast<int>(k);
                descended = true;
                break;
            }
    }
    return at;
}

// The cell along one axis that holds the anchor a (the last cell for a
// point on or just past the last node), and the fraction of v in it,
// which may lie a little outside 0 to 1 when v is not the anchor.
void cellOf(double a, double v, double low, double step, std::int32_t nodes, std::int32_t *index, double *fraction)
{
    double i = std::floor((a - low) / step);
    if (i < 0)
        i = 0;
    if (i > nodes - 2)
        i = nodes - 2;
    *index = static_cast<std::int32_t>(i);
    *fraction = (v - low) / step - i;
}

bool shiftIn(const SourceGrid &g, double anchorLon, double anchorLat, double lon, double lat, double *dLon,
             double *dLat)
{
    for (std::size_t k = 0; k < g.subgrids.size(); ++k) {
        if (g.subgrids[k].parent >= 0 || !holds(g.subgrids[k], anchorLon, anchorLat))
            continue;
        const Subgrid &s =
            g.subgrids[static_cast<std::size_t>(finest(g, static_cast<int>(k), anchorLon, anchorLat))];
        std::int32_t ix, iy;
        double fx, fy;
        cellOf(anchorLon, lon, s.west, s.lonStep, s.columns, &ix, &fx);
        cellOf(anchorLat, lat, s.south, s.latStep, s.rows, &iy, &fy);
        // The weights in PROJ's order of operations.
        double m11 = fx, m10 = fx, m01 = 1.0 - fx, m00 = 1.0 - fx;
        m11 *= fy;
        m01 *= fy;
        const double gy = 1.0 - fy;
        m00 *= gy;
        m10 *= gy;
        const std::size_t i00 = static_cast<std::size_t>(iy) * s.columns + ix;
        const std::size_t i10 = i00 + 1, i01 = i00 + s.columns, i11 = i01 + 1;
        const double lonSum = m00 * s.lonShift[i00] + m10 * s.lonShift[i10] + m01 * s.lonShift[i01] +
                              m11 * s.lonShift[i11];
        const double latSum = m00 * s.latShift[i00] + m10 * s.latShift[i10] + m01 * s.latShift[i01] +
                              m11 * s.latShift[i11];
        *dLon = lonSum * s.unitDegrees;
        *dLat = latSum * s.unitDegrees;
        return true;
    }
    return false;
}

}  // namespace

bool sourceShift(const SourceGrid &g, double lon, double lat, double *dLon, double *dLat)
{
    return shiftIn(g, lon, lat, lon, lat, dLon, dLat);
}

Extent sourceExtent(const SourceGrid &g)
{
    const double inf = std::numeric_limits<double>::infinity();
    Extent e{inf, inf, -inf, -inf};
    for (const Subgrid &s : g.subgrids) {
        if (s.parent >= 0)
            continue;
        e.west = std::fmin(e.west, s.west);
        e.south = std::fmin(e.south, s.south);
        e.east = std::fmax(e.east, s.east());
        e.north = std::fmax(e.north, s.north());
    }
    return e;
}

void nestByExtent(SourceGrid *g)
{
    for (std::size_t k = 0; k < g->subgrids.size(); ++k) {
        Subgrid &s = g->subgrids[k];
        s.parent = -1;
        for (std::size_t top = 0; top < k && s.parent < 0; ++top) {
            if (g->subgrids[top].parent >= 0 || !contains(g->subgrids[top], s))
                continue;
            // Down through the children that hold it too.
            int at = static_cast<int>(top);
            for (bool descended = true; descended;) {
                descended = false;
                for (std::size_t c = static_cast<std::size_t>(at) + 1; c < k; ++c)
                    if (g->subgrids[c].parent == at && contains(g->subgrids[c], s)) {
                        at = static_cast<int>(c);
                        descended = true;
                        break;
                    }
            }
            s.parent = at;
        }
    }
}

}  // namespace dravin::import

namespace dravin::import {

void filledShift(const SourceGrid &g, Fill fill, double anchorLon, double anchorLat, double lon, double lat,
                 double *dLon, double *dLat)
{
    if (shiftIn(g, anchorLon, anchorLat, lon, lat, dLon, dLat) || shiftIn(g, lon, lat, lon, lat, dLon, dLat))
        return;
    *dLon = 0.0;
    *dLat = 0.0;
    if (fill == Fill::zero)
        return;
    // The nearest point of the nearest top-level subgrid.
    double best = std::numeric_limits<double>::infinity(), atLon = lon, atLat = lat;
    for (const Subgrid &s : g.subgrids) {
        if (s.parent >= 0)
            continue;
        const double cLon = std::fmin(std::fmax(lon, s.west), s.east());
        const double cLat = std::fmin(std::fmax(lat, s.south), s.north());
        const double d = std::hypot(cLon - lon, cLat - lat);
        if (d < best) {
            best = d;
            atLon = cLon;
            atLat = cLat;
        }
    }
    if (!shiftIn(g, atLon, atLat, atLon, atLat, dLon, dLat)) {
        *dLon = 0.0;
        *dLat = 0.0;
    }
}

// The largest stored shift of each subgrid in floats, then once in degrees:
// rounding is monotonic, so with a positive unit the product of the
// largest is the largest product, the same bits.  (Debian 12's aarch64
// g++ 12 also stops with an internal error vectorising the loop of
// products at -O3.)
double largestShift(const SourceGrid &g)
{
    double m = 0.0;
    for (const Subgrid &s : g.subgrids) {
        float largest = 0.0f;
        for (std::size_t i = 0; i < s.latShift.size(); ++i)
            largest = std::fmax(largest, std::fmax(std::fabs(s.latShift[i]), std::fabs(s.lonShift[i])));
        m = std::fmax(m, static_cast<double>(largest) * s.unitDegrees);
    }
    return m;
}

void gpsSideOffset(const SourceGrid &g, GpsSide gps, double lon, double lat, double *gpsLon, double *gpsLat,
                   double *dLon, double *dLat)
{
    double sx = 0.0, sy = 0.0;
    sourceShift(g, lon, lat, &sx, &sy);
    if (gps == GpsSide::source) {
        *gpsLon = lon;
        *gpsLat = lat;
        *dLon = sx;
        *dLat = sy;
    } else {
        *gpsLon = lon + sx;
        *gpsLat = lat + sy;
        *dLon = -sx;
        *dLat = -sy;
    }
}

}  // namespace dravin::import
