// The upper end of an axis's accepted range, as the fuzz targets probe it.
#ifndef DRAVIN_FUZZ_RANGE_END_H
#define DRAVIN_FUZZ_RANGE_END_H

#include <cstdint>
#include <cstring>

namespace fuzz {

// Doubles in order as integers: -0 and +0 both map to 0.
inline std::int64_t orderKey(double v)
{
    std::int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits >= 0 ? bits : -(bits & INT64_MAX);
}

inline double fromOrderKey(std::int64_t key)
{
    const std::int64_t bits = key >= 0 ? key : (-key | INT64_MIN);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The largest double v with v + 1 <= limit in double arithmetic, for a
// finite limit below 2^52 in magnitude.  A search over the doubles between
// limit - 2 and limit: near zero there are far too many to step through.
inline double upperEnd(double limit)
{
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

}  // namespace fuzz

#endif
