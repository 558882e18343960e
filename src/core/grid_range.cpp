// The range ends, for the tool and the tests; the library itself needs only
// the range test in the header.
#include "grid_range.h"

#include <cstdint>
#include <cstring>

namespace dravin {
namespace {

// Doubles in order as integers: -0 and +0 both map to 0.
std::int64_t orderKey(double v)
{
    std::int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits >= 0 ? bits : -(bits & INT64_MAX);
}

double fromOrderKey(std::int64_t key)
{
    const std::int64_t bits = key >= 0 ? key : (-key | INT64_MIN);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

double lastAccepted(double limit)
{
    // Bisection over the doubles between limit - 2, which v + 1 <= limit
    // accepts, and limit, which it refuses: near zero there are far too
    // many to step through.  v + 1 grows with v, so the accepted ones come
    // first.
    std::int64_t lo = orderKey(limit - 2), hi = orderKey(limit);
    while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (fromOrderKey(mid) + 1 <= limit)
            lo = mid;
        else
            hi = mid;
    }
    return fromOrderKey(lo);
}

GridRange acceptedRange(const OffsetGrid &g)
{
    return GridRange{g.rangeLow[0], lastAccepted(g.rangeHigh[0]), g.rangeLow[1],
                     lastAccepted(g.rangeHigh[1])};
}

}  // namespace dravin
