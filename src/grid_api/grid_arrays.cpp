// The calls of 1.0 over arrays, each the one conversion call over the
// frame, and which points lie in the defined area.
#include <cstring>

#include "array_arguments.h"
#include "defined_area.h"
#include "dravin_grid.h"
#include "grid_object.h"
#include "point_split.h"
#include "set_conversions.h"

extern "C" {

// Converts arrays of points between the two systems and tests which points a grid covers. The
// three conversions differ only in the direction they fix and in whether statuses are passed on;
// each returns the shared call's code unchanged. The containment test checks its arguments, then
// splits the points into runs and answers each run through the set's lookup or through the single
// grid's area rule. Strides count bytes, not elements.
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_mas(const DravinGrid *grid, std::size_t n, const double *x,
                                                        std::ptrdiff_t x_stride, const double *y,
                                                        std::ptrdiff_t y_stride, double *out_x,
                                                        std::ptrdiff_t out_x_stride, double *out_y,
                                                        std::ptrdiff_t out_y_stride, int threads)
{
    // This signature has no status array, so null and a zero stride go in its place.
    return dravin_grid_convert(grid, DRAVIN_TO_MAS, DRAVIN_FRAME, n, x, x_stride, y, y_stride, out_x, out_x_stride,
                               out_y, out_y_stride, nullptr, 0, threads);
}

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_gps(const DravinGrid *grid, std::size_t n, const double *x,
                                                        std::ptrdiff_t x_stride, const double *y,
                                                        std::ptrdiff_t y_stride, double *out_x,
                                                        std::ptrdiff_t out_x_stride, double *out_y,
                                                        std::ptrdiff_t out_y_stride, int threads)
{
    return dravin_grid_convert(grid, DRAVIN_TO_GPS, DRAVIN_FRAME, n, x, x_stride, y, y_stride, out_x, out_x_stride,
                               out_y, out_y_stride, nullptr, 0, threads);
}

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_gps_exact(
    const DravinGrid *grid, std::size_t n, const double *x, std::ptrdiff_t x_stride, const double *y,
    std::ptrdiff_t y_stride, double *out_x, std::ptrdiff_t out_x_stride, double *out_y,
    std::ptrdiff_t out_y_stride, signed char *status, std::ptrdiff_t status_stride, int threads)
{
    return dravin_grid_convert(grid, DRAVIN_TO_GPS_EXACT, DRAVIN_FRAME, n, x, x_stride, y, y_stride, out_x,
                               out_x_stride, out_y, out_y_stride, status, status_stride, threads);
}

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_contains(const DravinGrid *grid, std::size_t n, const double *x,
                                                          std::ptrdiff_t x_stride, const double *y,
                                                          std::ptrdiff_t y_stride, unsigned char *inside,
                                                          std::ptrdiff_t inside_stride, int threads)
{
    // This has to come first, because grid is dereferenced below without another check.
    if (dravin::grid_api::refusedArrays(grid, threads, n, {x, y, inside}, {inside_stride}))
        return DRAVIN_BAD_ARGUMENT;
    // A set's definedArea is only a box around its top-level members, so testing against it would
    // also count the gaps between them as inside.
    if (grid->isSet) {
        // The lambda holds references to this call's parameters, so every run must be finished
        // before splitPoints returns.
        dravin::grid_api::splitPoints(n, threads, [&](std::size_t first, std::size_t count) {
            dravin::grid_api::containsOnSet(grid->set, reinterpret_cast<const char *>(x), x_stride,
                                            reinterpret_cast<const char *>(y), y_stride, inside, inside_stride, first,
                                            count);
        });
        return DRAVIN_OK;
    }
    dravin::grid_api::splitPoints(n, threads, [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            // The index is made signed so that a negative stride steps backwards: point 2 at
            // stride -16 is read 32 bytes before x.
            const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i);
            double px, py;
            // A byte stride can put a double at an unaligned address, which memcpy may read and a
            // plain dereference may not.
            std::memcpy(&px, reinterpret_cast<const char *>(x) + k * x_stride, sizeof px);
            std::memcpy(&py, reinterpret_cast<const char *>(y) + k * y_stride, sizeof py);
            // The rule takes y before x. The converted position is dropped and only the outcome
            // counts.
            const bool in =
                dravin::toMasInArea(grid->definedArea, py, px).outcome == dravin::PointOutcome::converted;
            inside[k * inside_stride] = in ? 1 : 0;
        }
    });
    return DRAVIN_OK;
}

}  // extern "C"
