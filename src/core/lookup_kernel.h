// The lookup's arithmetic, shared by the units of the lookup only.
// The lookup is held to exact bits, so every shortcut below computes the
// very value the plain arithmetic computes; each says why it does.  Two
// facts come up again and again:
//
// (a) For doubles a >= 0 and b > 0 and an integer n with n * b exact in
//     double, a < n * b implies a / b < n once rounded to double: a is at
//     most the double below n * b, which lies at least 2^-53 of n * b below
//     it, while a quotient rounds up to n only from less than 2^-53 of n
//     below it (half the spacing of the doubles just below n, or less).
//     With monotonic rounding, a >= q * b gives a / b >= q, so trunc(a / b)
//     is floor(a / b), the integer quotient.
// (b) Every integer below 2^53 is a double, and a sum, difference or
//     product of such integers that stays below 2^53 is exact.
//
// Inside the range a coordinate is below 2^31 degrees in magnitude, so
// below 2^31 * 10^6 < 2^51 in grid units.
#ifndef DRAVIN_LOOKUP_KERNEL_H
#define DRAVIN_LOOKUP_KERNEL_H

#include <cstdint>
#include <cstring>

#include "grid_range.h"
#include "lane_pair.h"
#include "offset_grid.h"

namespace dravin::lookup {

using namespace lane;

constexpr double K = kUnitsPerDegreeF64;

// With 64-bit registers an integer division by the constant K is a
// multiplication and a shift, cheaper than a double division; with 32-bit
// ones it is a library call, dearer.  Both forms give the same numbers (see
// each use), so each build takes the cheaper.
constexpr bool kWideIntegers = sizeof(void *) >= 8;
// The integer divisions all divide numbers known not to be negative:
// unsigned, they need no correction for the sign.
constexpr std::uint64_t kUnits = kUnitsPerDegree;

// Floor of a finite v whose magnitude fits int64, without a library call.
inline std::int64_t floorToInt64(double v)
{
    std::int64_t n = static_cast<std::int64_t>(v);
    if (static_cast<double>(n) > v)
        --n;
    return n;
}

// The subdivision index from v's whole grid units inside its degree, r in
// 0 .. K - 1.  The arithmetic asks for trunc(S * r / K) in double: S * r is
// below 2^31 * 10^6 < 2^51, so the double product is exact (b), and by (a)
// the rounded quotient truncates to the integer quotient, which a
// multiplication by the constant's reciprocal gives without a division.
inline std::int32_t subdivisionOf(std::int32_t s, std::int64_t r)
{
    if (kWideIntegers)
        return static_cast<std::int32_t>(static_cast<std::uint64_t>(s) * static_cast<std::uint64_t>(r) / kUnits);
    return static_cast<std::int32_t>(static_cast<double>(s) * static_cast<double>(r) / K);
}

// The integer quotient of f >= 0 (below 2^52) by K.  With 32-bit registers
// f is an exact double (b) and by (a) the truncated double quotient is the
// integer one.
inline std::int32_t wholeDegrees(std::int64_t f)
{
    if (kWideIntegers)
        return static_cast<std::int32_t>(static_cast<std::uint64_t>(f) / kUnits);
    return static_cast<std::int32_t>(static_cast<double>(f) / K);
}

// v's whole grid units inside its degree, 0 .. K - 1: floor, then the
// non-negative remainder.
inline std::int64_t unitsInDegree(double v)
{
    std::int64_t r = floorToInt64(v) % kUnitsPerDegree;
    if (r < 0)
        r += kUnitsPerDegree;
    return r;
}

// Where a coordinate lies along one axis: the row or column of its cell's
// lower corner, counted from the lower bound (whole degrees times S plus
// the subdivision), and the subdivision inside its degree.  The line is
// held in 64 bits for the index arithmetic; it fits int32, as does every
// index formed from it (the loader refuses grids where it would not), so
// the results are those of the 32-bit arithmetic.
struct AxisPlace {
    std::int64_t line;
    std::int64_t subdivision;
};

// v in grid units, inside the range; low is the lower bound in grid units,
// an integer.  The whole degrees above the bound are
// (floor(v) - low) / K, from the same floor of v as the subdivision, so that
// both name the same cell; inside the range floor(v) >= low.
ALWAYS_INLINE AxisPlace place(double v, std::int64_t low, std::int32_t s)
{
    const std::int64_t degrees = wholeDegrees(floorToInt64(v) - low);
    const std::int64_t j = subdivisionOf(s, unitsInDegree(v));
    return AxisPlace{degrees * s + j, j};
}

// The same when the bound is not negative.  Then v >= low >= 0 and d is
// exact: v and d are multiples of the spacing of the doubles at v, which is
// low's as well (an integer), and d <= v.  So trunc(d) is floor(v) - low,
// whose remainder by K is floor(v)'s, and one integer f = trunc(d) gives
// everything: degrees = f / K, and the line degrees * S +
// trunc(S * (f mod K) / K), which is trunc(S * f / K) since S * degrees is
// an integer (S * f is below S * spanX * K <= 2^31 * 10^6, within 64 bits).
ALWAYS_INLINE AxisPlace placeFromZeroUp(double above, std::int32_t s)
{
    const std::uint64_t f = static_cast<std::uint64_t>(static_cast<std::int64_t>(above));
    const std::int64_t degrees = static_cast<std::int64_t>(f / kUnits);
    const std::int64_t line = static_cast<std::int64_t>(static_cast<std::uint64_t>(s) * f / kUnits);
    return AxisPlace{line, line - degrees * s};
}


// The offset at (x, y), in degrees, into *d; false, *d untouched, for a
// point that the range test turns away.
ALWAYS_INLINE bool offsetAt(const OffsetGrid &g, double y, double x, Pair *d)
{
    // Range test in degrees, x >= xMin, x + 1 <= xMax + last and the same
    // for y, both axes at once.  Written as what must hold, it also turns
    // away a NaN, for which every comparison is false, and the empty grid,
    // whose limits are all zero: no x has both x >= 0 and x + 1 <= 0.
    if (!insideGrid(g, y, x))
        return false;
    const Pair p = pair(x, y);

    const Pair kk = pair(K, K);
    const Pair xy = p * kk;
    const Pair above = xy - pairAt(g.lowUnits);
    const std::int32_t s = g.subdivisions;
    const std::int64_t stride = g.rowStride;

    // The lower corner is (degY * rowStride + degX) * S + jy * rowStride + jx,
    // which is row * rowStride + column.  The sample above is one row
    // further on.
    const AxisPlace px = kWideIntegers && g.xLowNonNegative
                             ? placeFromZeroUp(above[0], s)
                             : place(xy[0], std::int64_t{g.xMin} * kUnitsPerDegree, s);
    const AxisPlace py = kWideIntegers && g.yLowNonNegative
                             ? placeFromZeroUp(above[1], s)
                             : place(xy[1], std::int64_t{g.yMin} * kUnitsPerDegree, s);
    const std::int64_t i00 = py.line * stride + px.line;
    std::int64_t i01 = i00 + 1;
    std::int64_t i10 = i00 + stride;
    std::int64_t i11 = i10 + 1;
    if (!g.cornersPresent) {
        // Corners past the file's last record stand in with the lower
        // corner; their weight there is zero or a few units of float32
        // rounding.
        const std::int64_t n = g.recordCount;
        i01 = i01 < n ? i01 : i00;
        i11 = i11 < n ? i11 : i00;
        i10 = i10 < n ? i10 : i00;
    }

    // The fractions u and v, scaled so that K stands for one width:
    // (X - P.x) * K / wX and (Y - P.y) * K / wY, side by side.
    const Pair t = (xy - pairAt(g.positions + i00)) * kk /
                   pair(g.cellWidths[px.subdivision], g.cellWidths[py.subdivision]);
    const double u = t[0];
    const double v = t[1];

    const double w00 = (K - u) * (K - v);
    const double w10 = (K - u) * v;
    const double w01 = (K - v) * u;
    const double w11 = u * v;
    // The x lane sums the x offsets and the y lane the y offsets, each from
    // left to right as written.
    const GeoPoint *o = g.offsets;
    const Pair sum = pair(w00, w00) * pairAt(o + i00) + pair(w10, w10) * pairAt(o + i10) +
                     pair(w01, w01) * pairAt(o + i01) + pair(w11, w11) * pairAt(o + i11);
    *d = sum / kk / kk / kk;
    return true;
}

}  // namespace dravin::lookup

#endif
