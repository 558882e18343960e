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
#include "interpolation.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dravin {
namespace {

constexpr double K = kUnitsPerDegreeF64;

// With 64-bit registers an integer division by the constant K is a
// multiplication and a shift, cheaper than a double division; with 32-bit
// ones it is a library call, dearer.  Both forms give the same numbers (see
// each use), so each build takes the cheaper.
constexpr bool kWideIntegers = sizeof(void *) >= 8;
// The integer divisions all divide numbers known not to be negative:
// unsigned, they need no correction for the sign.
constexpr std::uint64_t kUnits = kUnitsPerDegree;

// Two doubles worked on lane by lane: the x and the y component go through
// the same operations, one instruction for both where the processor has
// them.  Every lane operation is the single IEEE operation it stands for, so
// the bits are those of two scalar computations.
#if defined(__GNUC__)
// The lookup is worked into each of its callers, which take its result
// from registers.
#define ALWAYS_INLINE inline __attribute__((always_inline))
typedef double Pair __attribute__((vector_size(16)));
#else
#define ALWAYS_INLINE inline
struct Pair {
    double lane[2];
    double operator[](int i) const { return lane[i]; }
};
inline Pair operator+(Pair a, Pair b) { return Pair{{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1]}}; }
inline Pair operator-(Pair a, Pair b) { return Pair{{a.lane[0] - b.lane[0], a.lane[1] - b.lane[1]}}; }
inline Pair operator*(Pair a, Pair b) { return Pair{{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1]}}; }
inline Pair operator/(Pair a, Pair b) { return Pair{{a.lane[0] / b.lane[0], a.lane[1] / b.lane[1]}}; }
#endif

inline Pair pair(double a, double b)
{
    Pair p;
    std::memcpy(&p, &a, sizeof a);
    std::memcpy(reinterpret_cast<char *>(&p) + sizeof a, &b, sizeof b);
    return p;
}

inline Pair pairAt(const GeoPoint *point)
{
    static_assert(sizeof(Pair) == sizeof(GeoPoint), "GeoPoint is two doubles, x first");
    Pair p;
    std::memcpy(&p, point, sizeof p);
    return p;
}

inline Pair pairAt(const double *two)
{
    Pair p;
    std::memcpy(&p, two, sizeof p);
    return p;
}

// p >= low and p + 1 <= high in both lanes.
inline bool inside(Pair p, Pair low, Pair high)
{
#if defined(__GNUC__)
    const Pair one = pair(1.0, 1.0);
    const auto ok = (p >= low) & (p + one <= high);
    return (ok[0] & ok[1]) != 0;
#else
    return p[0] >= low[0] && p[0] + 1 <= high[0] && p[1] >= low[1] && p[1] + 1 <= high[1];
#endif
}

// Back to a GeoPoint without a trip through memory where SSE2 is there.
inline GeoPoint point(Pair p)
{
#if defined(__SSE2__) && defined(__GNUC__)
    return GeoPoint{_mm_cvtsd_f64(p), _mm_cvtsd_f64(_mm_unpackhi_pd(p, p))};
#else
    return GeoPoint{p[0], p[1]};
#endif
}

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

}  // namespace

std::int32_t subdivisionIndex(std::int32_t subdivisions, double v)
{
    return subdivisionOf(subdivisions, unitsInDegree(v));
}

std::size_t subdivisionTableBytes(std::int32_t s)
{
    // The widths follow the starts at the next multiple of 8 bytes.
    const std::size_t starts = (static_cast<std::size_t>(s) * sizeof(float) + 7) / 8 * 8;
    return starts + static_cast<std::size_t>(s) * sizeof(double);
}

void prepareLookup(OffsetGrid *g)
{
    const std::int32_t s = g->subdivisions;
    const float *starts = g->subdivisionStarts;

    // The range test compares x with xMin and x + 1 with xMax + last, last
    // being the final subdivision start in degrees: the same doubles, formed
    // here once.
    const double last = starts[s - 1] / K;
    g->rangeLow[0] = g->xMin;
    g->rangeLow[1] = g->yMin;
    g->rangeHigh[0] = g->xMax + last;
    g->rangeHigh[1] = g->yMax + last;
    g->lowUnits[0] = static_cast<double>(std::int64_t{g->xMin} * kUnitsPerDegree);
    g->lowUnits[1] = static_cast<double>(std::int64_t{g->yMin} * kUnitsPerDegree);
    g->xLowNonNegative = g->xMin >= 0;
    g->yLowNonNegative = g->yMin >= 0;

    // The width of subdivision j of a degree.  The last one reaches to the
    // next degree's first sample, so the offset runs on continuously across
    // whole degrees; with one subdivision that is K.
    double *widths = reinterpret_cast<double *>(reinterpret_cast<unsigned char *>(g->subdivisionStarts) +
                                                subdivisionTableBytes(s) - s * sizeof(double));
    for (std::int32_t j = 0; j + 1 < s; ++j)
        widths[j] = static_cast<double>(starts[j + 1]) - starts[j];
    widths[s - 1] = (K - starts[s - 1]) + starts[0];
    g->cellWidths = widths;

    // Inside the range a lower corner lies at most in the last column of
    // the last row the bounds declare, so the corner furthest on is
    // (spanY * S - 1) * rowStride + (rowStride - 1) + rowStride + 1.
    const std::int64_t rows = (std::int64_t{g->yMax} - g->yMin) * s;
    g->cornersPresent = g->recordCount > rows * g->rowStride + g->rowStride;
}

namespace {

// The offset at (x, y), in degrees, into *d; false, *d untouched, for a
// point that the range test turns away.
ALWAYS_INLINE bool offsetAt(const OffsetGrid &g, double y, double x, Pair *d)
{
    // Range test in degrees, x >= xMin, x + 1 <= xMax + last and the same
    // for y, both axes at once.  Written as what must hold, it also turns
    // away a NaN, for which every comparison is false, and the empty grid,
    // whose limits are all zero: no x has both x >= 0 and x + 1 <= 0.
    const Pair p = pair(x, y);
    if (!inside(p, pairAt(g.rangeLow), pairAt(g.rangeHigh)))
        return false;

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

}  // namespace

GeoPoint interpolateOffset(const OffsetGrid &g, double y, double x)
{
    Pair d;
    if (!offsetAt(g, y, x, &d))
        return GeoPoint{0.0, 0.0};
    return point(d);
}

// The conversions add or subtract the offset where they find it, and the
// zero offset outside: x + 0 turns a negative zero into a positive one,
// x - 0 keeps it.
GeoPoint addOffset(const OffsetGrid &g, double y, double x)
{
    Pair d;
    if (!offsetAt(g, y, x, &d))
        return GeoPoint{x + 0.0, y + 0.0};
    return point(pair(x, y) + d);
}

GeoPoint subtractOffset(const OffsetGrid &g, double y, double x)
{
    Pair d;
    if (!offsetAt(g, y, x, &d))
        return GeoPoint{x - 0.0, y - 0.0};
    return point(pair(x, y) - d);
}

}  // namespace dravin
