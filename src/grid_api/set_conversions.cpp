#include "set_conversions.h"

#include <cmath>
#include <cstring>

#include "dravin_grid.h"

namespace dravin::grid_api {
namespace {

// Points a block: the lanes answer what they can, then the set's own
// lookup the points they leave; the statuses go out a block at a time.
constexpr std::size_t kSetBlock = 1024;

struct Block {
    double x[kSetBlock], y[kSetBlock];
    SetPoint left[kSetBlock];
    signed char status[kSetBlock];  // point b + j's at j
};

// Point i's answer into the outputs, NaN outside where asked, and its
// status into the block's.
void put(const SetCall &c, std::size_t b, std::size_t i, AreaPoint r, Block *k)
{
    if (r.outcome == PointOutcome::outside && c.nanOutside)
        r.point = GeoPoint{NAN, NAN};
    writeAt(c.outX, c.outXStride, i, r.point.x);
    writeAt(c.outY, c.outYStride, i, r.point.y);
    k->status[i - b] = pointStatus(r.outcome);
}

// The block's statuses into the caller's.
void putStatuses(const SetCall &c, std::size_t b, std::size_t m, const Block &k)
{
    if (c.status == nullptr)
        return;
    if (c.statusStride == 1)
        std::memcpy(c.status + b, k.status, m);
    else
        for (std::size_t j = 0; j < m; ++j)
            c.status[static_cast<std::ptrdiff_t>(b + j) * c.statusStride] = k.status[j];
}

void lookupBlock(const SetCall &c, std::size_t b, std::size_t m, Block *k)
{
    const PointArrays arrays = {c.x, c.xStride, c.y, c.yStride, c.outX, c.outXStride, c.outY, c.outYStride};
    const Direction direction = c.direction == DRAVIN_TO_MAS ? Direction::toMas : Direction::toGps;
    const double sign = c.direction == DRAVIN_TO_MAS ? 1.0 : -1.0;
    const std::size_t left = convertSetPoints(*c.set, direction, c.kernel, arrays, b, m, k->left);
    std::memset(k->status, DRAVIN_POINT_CONVERTED, m);
    for (std::size_t l = 0; l < left; ++l) {
        const SetPoint &p = k->left[l];
        put(c, b, p.index, setLookupIn(*c.set, p.member, p.shift, p.y, p.x, sign), k);
    }
    putStatuses(c, b, m, *k);
}

// The exact inverse one point at a time, each block's inputs read first.
void exactBlock(const SetCall &c, std::size_t b, std::size_t m, Block *k)
{
    for (std::size_t j = 0; j < m; ++j) {
        k->x[j] = readAt(c.x, c.xStride, b + j);
        k->y[j] = readAt(c.y, c.yStride, b + j);
    }
    for (std::size_t j = 0; j < m; ++j)
        put(c, b, b + j, setToGpsExact(*c.set, k->y[j], k->x[j]), k);
    putStatuses(c, b, m, *k);
}

}  // namespace

void convertOnSet(const SetCall &c, std::size_t first, std::size_t count)
{
    Block block;
    for (std::size_t b = first; b < first + count; b += kSetBlock) {
        const std::size_t m = first + count - b < kSetBlock ? first + count - b : kSetBlock;
        if (c.direction != DRAVIN_TO_GPS_EXACT)
            lookupBlock(c, b, m, &block);
        else
            exactBlock(c, b, m, &block);
    }
}

void containsOnSet(const GridSet &set, const char *x, std::ptrdiff_t xStride, const char *y, std::ptrdiff_t yStride,
                   unsigned char *inside, std::ptrdiff_t insideStride, std::size_t first, std::size_t count)
{
    for (std::size_t i = first; i < first + count; ++i) {
        double shift;
        inside[static_cast<std::ptrdiff_t>(i) * insideStride] =
            memberAt(set, readAt(x, xStride, i), readAt(y, yStride, i), &shift) >= 0 ? 1 : 0;
    }
}

}  // namespace dravin::grid_api
