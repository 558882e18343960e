#include "interpolation.h"

#include <cmath>

namespace dravin {
namespace {

constexpr double K = kUnitsPerDegreeF64;

// Floor of a finite v whose magnitude fits int64, without a library call.
inline std::int64_t floorToInt64(double v)
{
    std::int64_t n = static_cast<std::int64_t>(v);
    if (static_cast<double>(n) > v)
        --n;
    return n;
}

// The width, in grid units, of subdivision j of a degree.  The last one
// reaches to the next degree's first sample, so the offset runs on
// continuously across whole degrees; with one subdivision that is K.
inline double cellWidth(const OffsetGrid &g, std::int32_t j)
{
    const float *starts = g.subdivisionStarts;
    if (j == g.subdivisions - 1)
        return (K - starts[j]) + starts[0];
    return static_cast<double>(starts[j + 1]) - starts[j];
}

// Whole degrees of v above the bound (v at or above it), from the same floor
// of v as the subdivision index, so that both name the same cell.  A
// quotient taken in doubles rounds up to the next whole degree for a v just
// below one when the bound is far from it, and the point was then
// extrapolated from the cell a degree further on.
inline std::int32_t degreesAbove(double v, std::int32_t bound)
{
    return static_cast<std::int32_t>((floorToInt64(v) - std::int64_t{bound} * kUnitsPerDegree) / kUnitsPerDegree);
}

}  // namespace

std::int32_t subdivisionIndex(std::int32_t subdivisions, double v)
{
    std::int64_t r = floorToInt64(v) % kUnitsPerDegree;
    if (r < 0)
        r += kUnitsPerDegree;
    return static_cast<std::int32_t>(static_cast<double>(subdivisions) * static_cast<double>(r) / K);
}

GeoPoint interpolateOffset(const OffsetGrid &g, double y, double x)
{
    const GeoPoint none = {0.0, 0.0};
    if (g.positions == nullptr || std::isnan(x) || std::isnan(y))
        return none;

    // Range test in degrees.  Each axis ends at the last subdivision start of
    // its last whole degree, as stored in the first row's x positions.
    const std::int32_t s = g.subdivisions;
    const double last = g.subdivisionStarts[s - 1] / K;
    if (x < g.xMin || x + 1 > g.xMax + last || y < g.yMin || y + 1 > g.yMax + last)
        return none;

    const double X = x * K;
    const double Y = y * K;
    const std::int32_t jx = subdivisionIndex(s, X);
    const std::int32_t jy = subdivisionIndex(s, Y);
    const std::int32_t degX = degreesAbove(X, g.xMin);
    const std::int32_t degY = degreesAbove(Y, g.yMin);

    // Every index fits int32: the loader refuses grids where it would not.
    const std::int32_t stride = g.rowStride;
    const std::int32_t base = (degY * stride + degX) * s;
    const std::int32_t i00 = base + jy * stride + jx;
    const std::int32_t i10 = base + (jy + 1) * stride + jx;
    // Corners past the file's last record stand in with the lower corner;
    // their weight there is zero or a few units of float32 rounding.
    const std::int64_t n = g.recordCount;
    const std::int32_t i01 = i00 + 1 < n ? i00 + 1 : i00;
    const std::int32_t i10c = i10 < n ? i10 : i00;
    const std::int32_t i11 = i10 + 1 < n ? i10 + 1 : i00;

    const GeoPoint p = g.positions[i00];
    const double u = (X - p.x) * K / cellWidth(g, jx);
    const double v = (Y - p.y) * K / cellWidth(g, jy);

    const double w00 = (K - u) * (K - v);
    const double w10 = (K - u) * v;
    const double w01 = (K - v) * u;
    const double w11 = u * v;
    const GeoPoint *o = g.offsets;
    const double sx = w00 * o[i00].x + w10 * o[i10c].x + w01 * o[i01].x + w11 * o[i11].x;
    const double sy = w00 * o[i00].y + w10 * o[i10c].y + w01 * o[i01].y + w11 * o[i11].y;
    return GeoPoint{sx / K / K / K, sy / K / K / K};
}

}  // namespace dravin
