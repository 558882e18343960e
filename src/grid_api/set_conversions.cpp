#include "set_conversions.h"

#include <cmath>
#include <cstring>

#include "dravin_grid.h"

namespace dravin::grid_api {
namespace {

double read(const char *base, std::ptrdiff_t stride, std::size_t i)
{
    double v;
    std::memcpy(&v, base + static_cast<std::ptrdiff_t>(i) * stride, sizeof v);
    return v;
}

void write(char *base, std::ptrdiff_t stride, std::size_t i, double v)
{
    std::memcpy(base + static_cast<std::ptrdiff_t>(i) * stride, &v, sizeof v);
}

signed char statusOf(PointOutcome o)
{
    switch (o) {
    case PointOutcome::converted:
        return DRAVIN_POINT_CONVERTED;
    case PointOutcome::outside:
        return DRAVIN_POINT_OUTSIDE;
    case PointOutcome::notConverged:
        break;
    }
    return DRAVIN_POINT_NOT_CONVERGED;
}

}  // namespace

void convertOnSet(const SetCall &c, std::size_t first, std::size_t count)
{
    for (std::size_t i = first; i < first + count; ++i) {
        const double x = read(c.x, c.xStride, i), y = read(c.y, c.yStride, i);
        AreaPoint r = c.direction == DRAVIN_TO_MAS   ? setToMas(*c.set, y, x)
                      : c.direction == DRAVIN_TO_GPS ? setToGps(*c.set, y, x)
                                                     : setToGpsExact(*c.set, y, x);
        if (r.outcome == PointOutcome::outside && c.nanOutside)
            r.point = GeoPoint{NAN, NAN};
        write(c.outX, c.outXStride, i, r.point.x);
        write(c.outY, c.outYStride, i, r.point.y);
        if (c.status != nullptr)
            c.status[static_cast<std::ptrdiff_t>(i) * c.statusStride] = statusOf(r.outcome);
    }
}

void containsOnSet(const GridSet &set, const char *x, std::ptrdiff_t xStride, const char *y, std::ptrdiff_t yStride,
                   unsigned char *inside, std::ptrdiff_t insideStride, std::size_t first, std::size_t count)
{
    for (std::size_t i = first; i < first + count; ++i) {
        double shift;
        inside[static_cast<std::ptrdiff_t>(i) * insideStride] =
            memberAt(set, read(x, xStride, i), read(y, yStride, i), &shift) >= 0 ? 1 : 0;
    }
}

}  // namespace dravin::grid_api
