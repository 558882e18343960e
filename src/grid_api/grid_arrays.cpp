// The conversions over arrays: checks of the arguments, the split across
// threads, then the kernel or the per-point core function on each run.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "batch.h"
#include "defined_area.h"
#include "dravin_grid.h"
#include "exact_inverse.h"
#include "grid_object.h"
#include "grid_range.h"
#include "point_split.h"
#include "set_conversions.h"

namespace {

using dravin::grid_api::Direction;
using dravin::grid_api::PointArrays;

const char *bytes(const double *p)
{
    return reinterpret_cast<const char *>(p);
}

char *bytes(double *p)
{
    return reinterpret_cast<char *>(p);
}

// What every array call refuses: no grid, a negative thread count, with
// points a missing array, and an output written over and over in one place.
bool refused(const DravinGrid *grid, int threads, std::size_t n, std::initializer_list<const void *> arrays,
             std::initializer_list<std::ptrdiff_t> outputStrides)
{
    if (grid == nullptr || threads < 0)
        return true;
    for (const void *a : arrays)
        if (n > 0 && a == nullptr)
            return true;
    for (std::ptrdiff_t stride : outputStrides)
        if (n > 1 && stride == 0)
            return true;
    return false;
}

int convert(const DravinGrid *grid, Direction direction, std::size_t n, const double *x, std::ptrdiff_t xStride,
            const double *y, std::ptrdiff_t yStride, double *outX, std::ptrdiff_t outXStride, double *outY,
            std::ptrdiff_t outYStride, int threads)
{
    if (refused(grid, threads, n, {x, y, outX, outY}, {outXStride, outYStride}))
        return DRAVIN_BAD_ARGUMENT;
    // A set has no frame beyond its members: its answers.
    if (grid->isSet)
        return dravin_grid_convert(grid, direction == Direction::toMas ? DRAVIN_TO_MAS : DRAVIN_TO_GPS, 0, n, x,
                                   xStride, y, yStride, outX, outXStride, outY, outYStride, nullptr, 0, threads);
    const PointArrays a = {bytes(x), xStride, bytes(y), yStride, bytes(outX), outXStride, bytes(outY), outYStride};
    dravin::grid_api::splitPoints(n, threads, [&](std::size_t first, std::size_t count) {
        dravin::grid_api::convertPoints(grid->grid, direction, grid->kernel, a, first, count);
    });
    return DRAVIN_OK;
}

double at(const double *base, std::ptrdiff_t stride, std::size_t i)
{
    double v;
    std::memcpy(&v, bytes(base) + static_cast<std::ptrdiff_t>(i) * stride, sizeof v);
    return v;
}

void put(double *base, std::ptrdiff_t stride, std::size_t i, double v)
{
    std::memcpy(bytes(base) + static_cast<std::ptrdiff_t>(i) * stride, &v, sizeof v);
}

template <class T>
T *element(T *base, std::ptrdiff_t stride, std::size_t i)
{
    return reinterpret_cast<T *>(reinterpret_cast<char *>(base) + static_cast<std::ptrdiff_t>(i) * stride);
}

signed char exactStatus(const dravin::OffsetGrid &g, const dravin::ExactInverse &r)
{
    if (std::isnan(r.gps.x) || std::isnan(r.gps.y))
        return DRAVIN_EXACT_OUTSIDE;
    if (!r.converged)
        return DRAVIN_EXACT_NOT_CONVERGED;
    return dravin::insideGrid(g, r.gps.y, r.gps.x) ? DRAVIN_EXACT_CONVERGED : DRAVIN_EXACT_OUTSIDE;
}

}  // namespace

extern "C" {

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_mas(const DravinGrid *grid, std::size_t n, const double *x,
                                                        std::ptrdiff_t x_stride, const double *y,
                                                        std::ptrdiff_t y_stride, double *out_x,
                                                        std::ptrdiff_t out_x_stride, double *out_y,
                                                        std::ptrdiff_t out_y_stride, int threads)
{
    return convert(grid, Direction::toMas, n, x, x_stride, y, y_stride, out_x, out_x_stride, out_y, out_y_stride,
                   threads);
}

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_gps(const DravinGrid *grid, std::size_t n, const double *x,
                                                        std::ptrdiff_t x_stride, const double *y,
                                                        std::ptrdiff_t y_stride, double *out_x,
                                                        std::ptrdiff_t out_x_stride, double *out_y,
                                                        std::ptrdiff_t out_y_stride, int threads)
{
    return convert(grid, Direction::toGps, n, x, x_stride, y, y_stride, out_x, out_x_stride, out_y, out_y_stride,
                   threads);
}

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_gps_exact(
    const DravinGrid *grid, std::size_t n, const double *x, std::ptrdiff_t x_stride, const double *y,
    std::ptrdiff_t y_stride, double *out_x, std::ptrdiff_t out_x_stride, double *out_y,
    std::ptrdiff_t out_y_stride, signed char *status, std::ptrdiff_t status_stride, int threads)
{
    if (refused(grid, threads, n, {x, y, out_x, out_y}, {out_x_stride, out_y_stride}) ||
        (status != nullptr && refused(grid, threads, n, {}, {status_stride})))
        return DRAVIN_BAD_ARGUMENT;
    // The set's own iteration; its statuses are the same numbers.
    if (grid->isSet)
        return dravin_grid_convert(grid, DRAVIN_TO_GPS_EXACT, 0, n, x, x_stride, y, y_stride, out_x, out_x_stride,
                                   out_y, out_y_stride, status, status_stride, threads);
    dravin::grid_api::splitPoints(n, threads, [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            const double px = at(x, x_stride, i), py = at(y, y_stride, i);
            const dravin::ExactInverse r = dravin::exactInverse(grid->grid, grid->definedArea.range, py, px);
            // No GPS point inside maps to this Mas point: it passes through
            // unchanged, as a point outside, as the tool's convert has it.
            const bool passes = r.outcome == dravin::InverseOutcome::preimageOutside;
            put(out_x, out_x_stride, i, passes ? px : r.gps.x);
            put(out_y, out_y_stride, i, passes ? py : r.gps.y);
            if (status != nullptr)
                *element(status, status_stride, i) = passes ? static_cast<signed char>(DRAVIN_EXACT_OUTSIDE) : exactStatus(grid->grid, r);
        }
    });
    return DRAVIN_OK;
}

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_contains(const DravinGrid *grid, std::size_t n, const double *x,
                                                          std::ptrdiff_t x_stride, const double *y,
                                                          std::ptrdiff_t y_stride, unsigned char *inside,
                                                          std::ptrdiff_t inside_stride, int threads)
{
    if (refused(grid, threads, n, {x, y, inside}, {inside_stride}))
        return DRAVIN_BAD_ARGUMENT;
    if (grid->isSet) {
        dravin::grid_api::splitPoints(n, threads, [&](std::size_t first, std::size_t count) {
            dravin::grid_api::containsOnSet(grid->set, bytes(x), x_stride, bytes(y), y_stride,
                                            reinterpret_cast<unsigned char *>(inside), inside_stride, first, count);
        });
        return DRAVIN_OK;
    }
    dravin::grid_api::splitPoints(n, threads, [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            const double px = at(x, x_stride, i), py = at(y, y_stride, i);
            const bool in =
                dravin::toMasInArea(grid->definedArea, py, px).outcome == dravin::PointOutcome::converted;
            *element(inside, inside_stride, i) = in ? 1 : 0;
        }
    });
    return DRAVIN_OK;
}

}  // extern "C"
