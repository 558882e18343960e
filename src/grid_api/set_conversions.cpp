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
    // The lookups in blocks: each point's member found and its cell asked
    // for, then the block's answers.
    constexpr std::size_t kBlock = 128;
    double xs[kBlock], ys[kBlock], shifts[kBlock];
    std::int32_t members[kBlock];
    const bool lookup = c.direction != DRAVIN_TO_GPS_EXACT;
    for (std::size_t b = first; b < first + count; b += kBlock) {
        const std::size_t m = first + count - b < kBlock ? first + count - b : kBlock;
        for (std::size_t j = 0; j < m; ++j) {
            xs[j] = read(c.x, c.xStride, b + j);
            ys[j] = read(c.y, c.yStride, b + j);
            if (!lookup)
                continue;
            shifts[j] = 0.0;
            members[j] = memberAt(*c.set, xs[j], ys[j], &shifts[j]);
            if (members[j] >= 0)
                prefetchCell(c.set->members[members[j]], xs[j] + shifts[j], ys[j]);
        }
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t i = b + j;
            AreaPoint r = !lookup ? setToGpsExact(*c.set, ys[j], xs[j])
                                  : setLookupIn(*c.set, members[j], shifts[j], ys[j], xs[j],
                                                c.direction == DRAVIN_TO_MAS ? 1.0 : -1.0);
            if (r.outcome == PointOutcome::outside && c.nanOutside)
                r.point = GeoPoint{NAN, NAN};
            write(c.outX, c.outXStride, i, r.point.x);
            write(c.outY, c.outYStride, i, r.point.y);
            if (c.status != nullptr)
                c.status[static_cast<std::ptrdiff_t>(i) * c.statusStride] = statusOf(r.outcome);
        }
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
