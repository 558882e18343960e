// How closely an imported grid reproduces its source: the library's own
// lookup on the loaded file against the source surface, at every source
// node and every source cell centre.
#include <cmath>

#include "grid_import.h"
#include "grid_loader.h"
#include "grid_set.h"
#include "grid_range.h"
#include "interpolation.h"
#include "offset_grid.h"
#include "sphere_distance.h"
#include "surface.h"

namespace dravin::import {
namespace {

void compare(const OffsetGrid &grid, const SourceGrid &g, GpsSide gps, double lon, double lat, Fidelity *f)
{
    double x, y, wantX, wantY;
    // The lookup is made at (x, y), the point gpsSideOffset returns, not at the (lon, lat) passed
    // in; the worst position recorded below is that point too.
    gpsSideOffset(g, gps, lon, lat, &x, &y, &wantX, &wantY);
    ++f->points;
    // A point outside is counted in both points and outside but enters neither maximum, so points
    // minus outside is the number really compared.
    if (!insideGrid(grid, y, x)) {
        ++f->outside;
        return;
    }
    const GeoPoint d = interpolateOffset(grid, y, x);
    const double dx = d.x, dy = d.y;
    double ex = std::fabs(dx - wantX), ey = std::fabs(dy - wantY);
    // A NaN on either side is as far off as can be, not a difference the
    // largest of them passes over.
    if (std::isnan(ex) || std::isnan(ey))
        ex = ey = INFINITY;
    const double metres = metresOf(ex, ey, y);
    // Strictly greater, so among equal differences the first point met stays the worst one.
    if (std::fmax(ex, ey) > f->maxDegrees) {
        f->maxDegrees = std::fmax(ex, ey);
        f->worstLon = x;
        f->worstLat = y;
    }
    // Kept apart from the degree maximum: metresOf also takes the latitude, so the two maxima can
    // come from different points, and the recorded position belongs to the degree one.
    f->maxMetres = std::fmax(f->maxMetres, metres);
}

// The set's answer at a source point against the source's.
void compareSet(const GridSet &set, const SourceGrid &g, double lon, double lat, Fidelity *f)
{
    double wantX, wantY;
    ++f->points;
    const AreaPoint p = setToMas(set, lat, lon);
    // Either side failing to answer counts as outside, and wantX and wantY are used only once
    // sourceShift has returned true.
    if (!sourceShift(g, lon, lat, &wantX, &wantY) || p.outcome != PointOutcome::converted) {
        ++f->outside;
        return;
    }
    // The set returns a converted position, not an offset, so the input is taken off first:
    // longitude 10 converted to 10.002 is a shift of 0.002, compared with wantX.
    double ex = std::fabs(p.point.x - lon - wantX), ey = std::fabs(p.point.y - lat - wantY);
    if (std::isnan(ex) || std::isnan(ey))
        ex = ey = INFINITY;
    if (std::fmax(ex, ey) > f->maxDegrees) {
        f->maxDegrees = std::fmax(ex, ey);
        f->worstLon = lon;
        f->worstLat = lat;
    }
    f->maxMetres = std::fmax(f->maxMetres, metresOf(ex, ey, lat));
}

}  // namespace

Fidelity measureSetFidelity(const SourceGrid &g, const GridSet &set)
{
    Fidelity f{0.0, 0.0, 0.0, 0.0, 0, 0};
    for (const Subgrid &s : g.subgrids)
        for (std::int32_t r = 0; r < s.rows; ++r)
            for (std::int32_t c = 0; c < s.columns; ++c) {
                // Worked out from the indices rather than by adding steps up, so rounding does not
                // build up along a row.
                const double lon = s.west + c * s.lonStep, lat = s.south + r * s.latStep;
                compareSet(set, g, lon, lat, &f);
                // Each cell centre is taken from the cell's south-west node, so the last row and
                // column add none: 3 columns by 2 rows give 6 nodes and 2 centres, 8 comparisons.
                if (r + 1 < s.rows && c + 1 < s.columns)
                    compareSet(set, g, lon + 0.5 * s.lonStep, lat + 0.5 * s.latStep, &f);
            }
    return f;
}

Fidelity measureFidelity(const SourceGrid &g, const ImportOptions &o, const OffsetGrid &grid)
{
    Fidelity f{0.0, 0.0, 0.0, 0.0, 0, 0};
    for (const Subgrid &s : g.subgrids)
        for (std::int32_t r = 0; r < s.rows; ++r)
            for (std::int32_t c = 0; c < s.columns; ++c) {
                const double lon = s.west + c * s.lonStep, lat = s.south + r * s.latStep;
                compare(grid, g, o.gps, lon, lat, &f);
                if (r + 1 < s.rows && c + 1 < s.columns)
                    compare(grid, g, o.gps, lon + 0.5 * s.lonStep, lat + 0.5 * s.latStep, &f);
            }
    return f;
}

Outcome measureFidelity(const SourceGrid &g, const ImportOptions &o, const std::vector<unsigned char> &bytes,
                        Fidelity *out)
{
    // Through every check of LoadFile.
    OffsetGrid loaded = {};
    const LoadResult result = loadGridFromMemory(bytes.data(), bytes.size(), &loaded);
    // A refused load returns the loader's reason and leaves out unwritten.
    if (!succeeded(result)) {
        char why[160];
        describeLoadFailure(result, why, sizeof why);
        return Outcome(Status::damaged, why);
    }
    *out = measureFidelity(g, o, loaded);
    // The measured figures are plain numbers, so the arrays can go as soon as they are taken.
    releaseGrid(&loaded);
    return Outcome();
}

}  // namespace dravin::import
