// The one conversion call, and what the defined area is.  The rule itself
// is the core's (defined_area.h); the one-lookup directions run the kernel
// on a block of points and then put back every point the rule (or, over
// the frame, the range test) leaves outside.
#include <cmath>
#include <cstring>

#include "batch.h"
#include "array_arguments.h"
#include "defined_area.h"
#include "exact_inverse.h"
#include "grid_range.h"
#include "dravin_grid.h"
#include "grid_object.h"
#include "point_split.h"
#include "set_conversions.h"

namespace {

using dravin::grid_api::pointStatus;
using dravin::grid_api::readAt;
using dravin::grid_api::writeAt;

constexpr std::size_t kBlock = 256;
// Points a time through the lanes in the defined area: their statuses
// stay in the cache until they are copied out.
constexpr std::size_t kAreaBlock = 2048;

struct Call {
    const DravinGrid *grid;
    int direction;
    bool nanOutside;
    bool frame;
    const double *x, *y;
    std::ptrdiff_t xStride, yStride;
    double *outX, *outY;
    std::ptrdiff_t outXStride, outYStride;
    signed char *status;
    std::ptrdiff_t statusStride;
};

// The frame's answer for the exact inverse: every point the iteration
// reaches inside the grid, as dravin_grid_to_gps_exact gives it.
dravin::AreaPoint exactOverFrame(const DravinGrid &grid, double x, double y)
{
    const dravin::ExactInverse r = dravin::exactInverse(grid.grid, grid.definedArea.range, y, x);
    // No GPS point inside maps to this Mas point: it passes through
    // unchanged, as a point outside.
    if (r.outcome == dravin::InverseOutcome::preimageOutside || std::isnan(r.gps.x) || std::isnan(r.gps.y))
        return {GeoPoint{x, y}, dravin::PointOutcome::outside, r.outcome};
    if (!r.converged)
        return {r.gps, dravin::PointOutcome::notConverged, r.outcome};
    const bool in = dravin::insideGrid(grid.grid, r.gps.y, r.gps.x);
    return {r.gps, in ? dravin::PointOutcome::converted : dravin::PointOutcome::outside, r.outcome};
}

// One point of the block the kernel did not answer in the defined area:
// the exact inverse, or a lookup over the frame (k the kernel's answer,
// kept, with the range test's status).
dravin::AreaPoint decide(const Call &c, double x, double y, GeoPoint k)
{
    const dravin::DefinedArea &area = c.grid->definedArea;
    if (c.direction == DRAVIN_TO_GPS_EXACT)
        return c.frame ? exactOverFrame(*c.grid, x, y) : dravin::toGpsExactInArea(area, y, x);
    if (dravin::insideGrid(*area.grid, y, x))
        return {k, dravin::PointOutcome::converted, dravin::InverseOutcome::converged};
    return {k, dravin::PointOutcome::outside, dravin::InverseOutcome::outside};
}

// A lookup kept to the defined area: the rule in the kernel's lanes, and
// for the few points it leaves (those that may lie in the area 360 degrees
// away, whose outputs hold their inputs) the rule itself.
void convertInArea(const Call &c, dravin::grid_api::Direction direction, const dravin::grid_api::PointArrays &arrays,
                   std::size_t first, std::size_t count)
{
    const dravin::DefinedArea &area = c.grid->definedArea;
    const dravin::grid_api::AreaLanes lanes = dravin::grid_api::areaLanes(area, c.nanOutside);
    signed char st[kAreaBlock];
    for (std::size_t b = first; b < first + count; b += kAreaBlock) {
        const std::size_t m = first + count - b < kAreaBlock ? first + count - b : kAreaBlock;
        const std::size_t left =
            dravin::grid_api::convertPointsInArea(c.grid->grid, direction, c.grid->kernel, arrays, b, m, lanes, st);
        for (std::size_t j = 0; left > 0 && j < m; ++j) {
            if (st[j] != dravin::grid_api::kPointToRule)
                continue;
            const double x = readAt(c.outX, c.outXStride, b + j), y = readAt(c.outY, c.outYStride, b + j);
            dravin::AreaPoint r = direction == dravin::grid_api::Direction::toMas ? dravin::toMasInArea(area, y, x)
                                                                                  : dravin::toGpsInArea(area, y, x);
            if (r.outcome == dravin::PointOutcome::outside && c.nanOutside)
                r.point = GeoPoint{NAN, NAN};
            writeAt(c.outX, c.outXStride, b + j, r.point.x);
            writeAt(c.outY, c.outYStride, b + j, r.point.y);
            st[j] = pointStatus(r.outcome);
        }
        if (c.status == nullptr)
            continue;
        if (c.statusStride == 1)
            std::memcpy(c.status + b, st, m);
        else
            for (std::size_t j = 0; j < m; ++j)
                c.status[static_cast<std::ptrdiff_t>(b + j) * c.statusStride] = st[j];
    }
}

// The inputs of each block are kept (an output may be its input); the
// kernel writes its answers straight into the outputs, and only the points
// the rule answers otherwise are written again.
void convertRun(const Call &c, std::size_t first, std::size_t count)
{
    double inX[kBlock], inY[kBlock];
    const bool lookup = c.direction != DRAVIN_TO_GPS_EXACT;
    const dravin::grid_api::PointArrays arrays = {
        reinterpret_cast<const char *>(c.x), c.xStride,    reinterpret_cast<const char *>(c.y), c.yStride,
        reinterpret_cast<char *>(c.outX),    c.outXStride, reinterpret_cast<char *>(c.outY),    c.outYStride};
    const auto lookupDirection =
        c.direction == DRAVIN_TO_MAS ? dravin::grid_api::Direction::toMas : dravin::grid_api::Direction::toGps;
    if (lookup && c.frame && !c.nanOutside && c.status == nullptr) {
        // The frame's answer with nothing to tell apart: the kernel alone.
        dravin::grid_api::convertPoints(c.grid->grid, lookupDirection, c.grid->kernel, arrays, first, count);
        return;
    }
    if (lookup && !c.frame) {
        convertInArea(c, lookupDirection, arrays, first, count);
        return;
    }
    for (std::size_t b = first; b < first + count; b += kBlock) {
        const std::size_t m = first + count - b < kBlock ? first + count - b : kBlock;
        if (c.xStride == 8 && c.yStride == 8) {
            std::memcpy(inX, c.x + b, m * sizeof(double));
            std::memcpy(inY, c.y + b, m * sizeof(double));
        } else {
            for (std::size_t j = 0; j < m; ++j) {
                inX[j] = readAt(c.x, c.xStride, b + j);
                inY[j] = readAt(c.y, c.yStride, b + j);
            }
        }
        if (lookup)
            dravin::grid_api::convertPoints(c.grid->grid, lookupDirection, c.grid->kernel, arrays, b, m);
        for (std::size_t j = 0; j < m; ++j) {
            const GeoPoint k =
                lookup ? GeoPoint{readAt(c.outX, c.outXStride, b + j), readAt(c.outY, c.outYStride, b + j)}
                       : GeoPoint{0, 0};
            dravin::AreaPoint r = decide(c, inX[j], inY[j], k);
            if (r.outcome == dravin::PointOutcome::outside && c.nanOutside)
                r.point = GeoPoint{NAN, NAN};
            // Where the rule took the kernel's answer it is there already.
            if (!lookup || std::memcmp(&r.point, &k, sizeof k) != 0) {
                writeAt(c.outX, c.outXStride, b + j, r.point.x);
                writeAt(c.outY, c.outYStride, b + j, r.point.y);
            }
            if (c.status != nullptr)
                *(reinterpret_cast<signed char *>(reinterpret_cast<char *>(c.status) +
                                                  static_cast<std::ptrdiff_t>(b + j) * c.statusStride)) =
                    pointStatus(r.outcome);
        }
    }
}

void copyName(char (&to)[32], const char *from)
{
    std::memset(to, 0, sizeof to);
    std::size_t n = std::strlen(from);
    if (n > sizeof to - 1)
        n = sizeof to - 1;
    std::memcpy(to, from, n);
}

}  // namespace

extern "C" {

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_area(const DravinGrid *grid, DravinGridArea *area,
                                                      std::size_t area_size)
{
    if (grid == nullptr || area == nullptr || area_size == 0)
        return DRAVIN_BAD_ARGUMENT;
    const dravin::DefinedArea &a = grid->definedArea;
    DravinGridArea r;
    std::memset(&r, 0, sizeof r);
    r.west = a.west;
    r.south = a.south;
    r.east = a.east;
    r.north = a.north;
    r.tolerance = a.tolerance;
    r.from_source = a.tagged ? 1 : 0;
    r.wraps_longitude = a.range.xFirst < -180.0 || a.range.xLast > 180.0 ? 1 : 0;
    if (grid->hasArea) {
        r.gps_is_source_target = grid->area.gpsIsSourceTarget ? 1 : 0;
        copyName(r.gps_system, dravin::gpsSystem(grid->area));
        copyName(r.mas_system, dravin::masSystem(grid->area));
        r.gps_epsg = dravin::gpsEpsg(grid->area);
        r.mas_epsg = dravin::masEpsg(grid->area);
    }
    std::memcpy(area, &r, area_size < sizeof r ? area_size : sizeof r);
    return a.tagged ? 1 : 0;
}

DRAVIN_GRID_API const char *DRAVIN_GRID_CALL dravin_point_status_text(int status)
{
    switch (status) {
    case DRAVIN_POINT_CONVERTED:
        return "converted";
    case DRAVIN_POINT_OUTSIDE:
        return "outside";
    case DRAVIN_POINT_NOT_CONVERGED:
        return dravin::inverseOutcomeText(dravin::InverseOutcome::didNotSettle);
    default:
        return "";
    }
}

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_convert(
    const DravinGrid *grid, int direction, unsigned flags, std::size_t n, const double *x,
    std::ptrdiff_t x_stride, const double *y, std::ptrdiff_t y_stride, double *out_x, std::ptrdiff_t out_x_stride,
    double *out_y, std::ptrdiff_t out_y_stride, signed char *status, std::ptrdiff_t status_stride, int threads)
{
    constexpr unsigned kFlags = DRAVIN_OUTSIDE_NAN | DRAVIN_FRAME;
    if (dravin::grid_api::refusedArrays(grid, threads, n, {x, y, out_x, out_y}, {out_x_stride, out_y_stride}) ||
        (status != nullptr && dravin::grid_api::refusedArrays(grid, threads, n, {}, {status_stride})) ||
        (direction != DRAVIN_TO_MAS && direction != DRAVIN_TO_GPS && direction != DRAVIN_TO_GPS_EXACT) ||
        (flags & ~kFlags) != 0)
        return DRAVIN_BAD_ARGUMENT;
    const Call c = {grid,    direction, (flags & DRAVIN_OUTSIDE_NAN) != 0, (flags & DRAVIN_FRAME) != 0,
                    x,       y,         x_stride,
                    y_stride, out_x,    out_y,
                    out_x_stride, out_y_stride, status,
                    status_stride};
    if (grid->isSet) {
        const dravin::grid_api::SetCall s = {&grid->set,
                                             grid->kernel,
                                             direction,
                                             (flags & DRAVIN_OUTSIDE_NAN) != 0,
                                             reinterpret_cast<const char *>(x),
                                             reinterpret_cast<const char *>(y),
                                             x_stride,
                                             y_stride,
                                             reinterpret_cast<char *>(out_x),
                                             reinterpret_cast<char *>(out_y),
                                             out_x_stride,
                                             out_y_stride,
                                             status,
                                             status_stride};
        dravin::grid_api::splitPoints(n, threads,
                                      [&](std::size_t first, std::size_t count) { convertOnSet(s, first, count); });
        return DRAVIN_OK;
    }
    dravin::grid_api::splitPoints(n, threads, [&](std::size_t first, std::size_t count) { convertRun(c, first, count); });
    return DRAVIN_OK;
}

}  // extern "C"
