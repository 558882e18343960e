// The source grid's surface as PROJ's hgridshift evaluates it: the finest
// subgrid holding the point, bilinear between its four nodes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "grid_import.h"
#include "subgrid_index.h"
#include "surface.h"

namespace dravin::import {

void holdingTolerance(const Subgrid &s, double *lonTolerance, double *latTolerance)
{
    const double both = (s.lonStep + s.latStep) * 1e-5;
    *lonTolerance = std::fmin(both, s.lonStep * 1e-4);
    *latTolerance = std::fmin(both, s.latStep * 1e-4);
}

bool holds(const Subgrid &s, double lon, double lat)
{
    double ex, ey;
    holdingTolerance(s, &ex, &ey);
    return lat + ey >= s.south && lat - ey <= s.north() && lon + ex >= s.west && lon - ex <= s.east();
}

namespace {

// Calls f(k) for each subgrid k that may hold the point, in ascending
// order: those of its bucket, or all of them without an index.
template <class F>
void forCandidates(const SourceGrid &g, double lon, double lat, const F &f)
{
    if (g.index == nullptr) {
        for (std::size_t k = 0; k < g.subgrids.size(); ++k)
            f(static_cast<std::uint32_t>(k));
        return;
    }
    const SubgridIndex &x = *g.index;
    std::int32_t c, r;
    if (!x.bucketOf(lon, lat, &c, &r))
        return;
    const std::size_t b = static_cast<std::size_t>(r) * x.columns + c;
    for (std::uint32_t i = x.allStarts[b]; i < x.allStarts[b + 1]; ++i)
        f(x.all[i]);
}

// The finest subgrid that holds the point, as PROJ chooses it: the first
// top-level subgrid that holds it, then down through the first child that
// holds it, and so on; -1 for none.  Children come after their parents, so
// one pass in ascending order finds it.
int finest(const SourceGrid &g, double lon, double lat)
{
    int at = -1;
    forCandidates(g, lon, lat, [&](std::uint32_t k) {
        const Subgrid &s = g.subgrids[k];
        if ((at < 0 ? s.parent < 0 : s.parent == at) && holds(s, lon, lat))
            at = static_cast<int>(k);
    });
    return at;
}

// The cell along one axis that holds the anchor a, and the fraction of v in
// it.  An anchor held just past an edge node (within PROJ's tolerance)
// takes the edge cell, at fraction 0 or 1 as PROJ's interpolation has it.
// A v apart from the anchor (a stored position near a lattice point) may
// lie a little outside the cell: the cell's plane is carried on to it, but
// by no more than half a cell, so that a lattice much coarser than the
// source's cells never extrapolates far.
void cellOf(double a, double v, double low, double step, std::int32_t nodes, std::int32_t *index, double *fraction)
{
    double i = std::floor((a - low) / step);
    const bool below = i < 0, above = i > nodes - 2;
    if (below)
        i = 0;
    if (above)
        i = nodes - 2;
    *index = static_cast<std::int32_t>(i);
    double f = (v - low) / step - i;
    if (v == a && below)
        f = 0.0;
    else if (v == a && above)
        f = 1.0;
    *fraction = std::fmin(std::fmax(f, -0.5), 1.5);
}

// The bilinear shift of subgrid s in the cell that holds the anchor,
// carried on to (lon, lat).
void cellShift(const Subgrid &s, double anchorLon, double anchorLat, double lon, double lat, double *dLon,
               double *dLat)
{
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
    const double lonSum =
        m00 * s.lonShift[i00] + m10 * s.lonShift[i10] + m01 * s.lonShift[i01] + m11 * s.lonShift[i11];
    const double latSum =
        m00 * s.latShift[i00] + m10 * s.latShift[i10] + m01 * s.latShift[i01] + m11 * s.latShift[i11];
    *dLon = lonSum * s.unitDegrees;
    *dLat = latSum * s.unitDegrees;
}

bool shiftIn(const SourceGrid &g, double anchorLon, double anchorLat, double lon, double lat, double *dLon,
             double *dLat)
{
    const int at = finest(g, anchorLon, anchorLat);
    if (at < 0)
        return false;
    cellShift(g.subgrids[static_cast<std::size_t>(at)], anchorLon, anchorLat, lon, lat, dLon, dLat);
    return true;
}

// The nearest point of the nearest top-level subgrid (the first of equals),
// by rings of buckets around the point's: a bucket r rings out lies at
// least r - 1 buckets away, so the search ends once the best is nearer
// than that.
bool nearestTopLevel(const SourceGrid &g, double lon, double lat, double *atLon, double *atLat)
{
    double best = std::numeric_limits<double>::infinity();
    std::uint32_t bestK = UINT32_MAX;
    auto consider = [&](std::uint32_t k) {
        const Subgrid &s = g.subgrids[k];
        if (s.parent >= 0)
            return;
        const double cLon = std::fmin(std::fmax(lon, s.west), s.east());
        const double cLat = std::fmin(std::fmax(lat, s.south), s.north());
        const double d = std::hypot(cLon - lon, cLat - lat);
        if (d < best || (d == best && k < bestK)) {
            best = d;
            bestK = k;
            *atLon = cLon;
            *atLat = cLat;
        }
    };
    if (g.index == nullptr) {
        for (std::size_t k = 0; k < g.subgrids.size(); ++k)
            consider(static_cast<std::uint32_t>(k));
        return bestK != UINT32_MAX;
    }
    const SubgridIndex &x = *g.index;
    std::int32_t c0, r0;
    if (!x.bucketOf(lon, lat, &c0, &r0))
        return false;
    const double ring = std::fmin(x.width, x.height);
    const std::int32_t most = std::max(x.columns, x.rows);
    for (std::int32_t r = 0; r <= most; ++r) {
        for (std::int32_t row = r0 - r; row <= r0 + r; ++row) {
            if (row < 0 || row >= x.rows)
                continue;
            const bool edgeRow = row == r0 - r || row == r0 + r;
            for (std::int32_t col = c0 - r; col <= c0 + r; col += edgeRow ? 1 : 2 * r) {
                if (col >= 0 && col < x.columns) {
                    const std::size_t b = static_cast<std::size_t>(row) * x.columns + col;
                    for (std::uint32_t i = x.topStarts[b]; i < x.topStarts[b + 1]; ++i)
                        consider(x.top[i]);
                }
                if (r == 0)
                    break;
            }
        }
        if (bestK != UINT32_MAX && best < r * ring)
            break;
    }
    return bestK != UINT32_MAX;
}

}  // namespace

void subgridShift(const Subgrid &s, double lon, double lat, double *dLon, double *dLat)
{
    cellShift(s, lon, lat, lon, lat, dLon, dLat);
}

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

}  // namespace dravin::import

namespace dravin::import {

void filledShift(const SourceGrid &g, const FillReach &reach, double anchorLon, double anchorLat, double lon,
                 double lat, double *dLon, double *dLat)
{
    if (shiftIn(g, anchorLon, anchorLat, lon, lat, dLon, dLat) || shiftIn(g, lon, lat, lon, lat, dLon, dLat))
        return;
    *dLon = 0.0;
    *dLat = 0.0;
    if (reach.fill == Fill::zero)
        return;
    double atLon = lon, atLat = lat;
    if (!nearestTopLevel(g, lon, lat, &atLon, &atLat) || !shiftIn(g, atLon, atLat, atLon, atLat, dLon, dLat)) {
        *dLon = 0.0;
        *dLat = 0.0;
        return;
    }
    if (reach.fill != Fill::taper)
        return;
    const double d = std::fmax(std::fabs(lon - atLon), std::fabs(lat - atLat));
    const double w = d <= reach.hold              ? 1.0
                     : d >= reach.hold + reach.taper ? 0.0
                                                   : (reach.hold + reach.taper - d) / reach.taper;
    *dLon *= w;
    *dLat *= w;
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
