/*
 * Works out how far a point shifts by bilinear interpolation over a grid in millionths of a
 * degree, with flooring and truncating rules to choose from. load turns a fixture's records into
 * positions, offsets and subdivision starts; offsetAt finds a cell's four corners from these and
 * blends their offsets, which mas adds to the point and gps subtracts. Give load and the lookups
 * the same Rules, since the starts depend on them.
 */
#include "reference_model.h"

#include <cmath>

namespace reference {
namespace {

const std::int64_t kInt = 1000000;
const double K = 1000000.0;

std::int64_t whole(double v, Rules rules)
{
    return static_cast<std::int64_t>(rules.floorRemainders ? std::floor(v) : std::trunc(v));
}

// Flooring brings the result into 0..999999, so -1750000 gives 250000; truncation leaves the sign,
// -750000.
std::int64_t remainderOf(std::int64_t v, Rules rules)
{
    std::int64_t r = v % kInt;
    if (rules.floorRemainders && r < 0)
        r += kInt;
    return r;
}

int subdivisionIndex(const Grid &g, double v, Rules rules)
{
    const std::int64_t r = remainderOf(whole(v, rules), rules);
    const double q = (double)g.s * (double)r / K;
    return (int)std::trunc(q);
}

int wholeDegrees(double v, std::int32_t bound, Rules rules)
{
    if (!rules.wholeDegreesFromFloor)
        return (int)std::trunc((v - (double)(bound * kInt)) / K);
    // With the bound taken off before dividing, the quotient of a point not below it is also its
    // floor: -250000 with bound -2 gives 1750000, degree 1.
    return (int)((whole(v, rules) - bound * kInt) / kInt);
}

double width(const Grid &g, int j, Rules rules)
{
    if (j == g.s - 1) {
        if (!rules.continuousWidth)
            return K;
        // The last subdivision runs on to the next degree's first start: after starts 0, 250000,
        // 500000 and 750000 it is 250000 wide.
        return (K - (double)g.starts[g.s - 1]) + (double)g.starts[0];
    }
    return (double)g.starts[j + 1] - (double)g.starts[j];
}

}  // namespace

Grid load(const fixture::Grid &file, Rules rules)
{
    Grid g;
    g.s = file.header.subdivisions;
    g.n = file.header.recordCount;
    g.xMin = file.header.xMin;
    g.xMax = file.header.xMax;
    g.yMin = file.header.yMin;
    g.yMax = file.header.yMax;
    g.rowStride = (g.xMax - g.xMin) * g.s;
    g.starts.resize(g.s);
    for (std::int64_t i = 0; i < g.n; ++i) {
        const fixture::Record &r = file.records[i];
        const float xs = (float)((double)r.x * K);
        const float ys = (float)((double)r.y * K);
        // Measured from the position already rounded to float32, so that rounding is made up for
        // in the offset.
        const double dx = r.shiftedX * K - (double)xs;
        const double dy = r.shiftedY * K - (double)ys;
        if (i < g.s)
            g.starts[i] = (float)remainderOf((std::int32_t)whole(xs, rules), rules);
        g.positions.push_back({xs, ys});
        g.offsets.push_back({dx, dy});
    }
    return g;
}

Point offsetAt(const Grid &g, double y, double x, Rules rules)
{
    // Both axes end at the last sample: with xMax 2 and a last start of 0.75, x may reach 1.75.
    const double last = (double)g.starts[g.s - 1] / K;
    if (x < (double)g.xMin)
        return {0, 0};
    if (x + 1 > (double)g.xMax + last)
        return {0, 0};
    if (y < (double)g.yMin)
        return {0, 0};
    if (y + 1 > (double)g.yMax + last)
        return {0, 0};

    const double X = x * K, Y = y * K;
    const int jx = subdivisionIndex(g, X, rules);
    const int jy = subdivisionIndex(g, Y, rules);
    const int degX = wholeDegrees(X, g.xMin, rules);
    const int degY = wholeDegrees(Y, g.yMin, rules);
    const int base = (degY * g.rowStride + degX) * g.s;
    const std::int64_t i00 = base + jy * g.rowStride + jx;
    // Truncation left of zero can point outside the arrays altogether.
    if (i00 < 0 || i00 >= g.n)
        return {std::nan(""), std::nan("")};
    // Samples run row by row across the whole grid, so a step past a degree's last subdivision
    // lands on the next degree's first.
    std::int64_t i01 = i00 + 1;
    std::int64_t i10 = base + (jy + 1) * g.rowStride + jx;
    std::int64_t i11 = i10 + 1;
    // Corners past the last record take the lower corner's place.
    if (i01 >= g.n) i01 = i00;
    if (i11 >= g.n) i11 = i00;
    if (i10 >= g.n) i10 = i00;

    const Point P = g.positions[i00];
    // u and v are fractions of the cell times K, so the four weights sum to K squared. Two of the
    // closing divisions undo that, the third turns grid units into degrees.
    const double u = (X - P.x) * K / width(g, jx, rules);
    const double v = (Y - P.y) * K / width(g, jy, rules);

    double sx = ((K - u) * (K - v)) * g.offsets[i00].x;
    sx = sx + ((K - u) * v) * g.offsets[i10].x;
    sx = sx + ((K - v) * u) * g.offsets[i01].x;
    sx = sx + (u * v) * g.offsets[i11].x;
    double sy = ((K - u) * (K - v)) * g.offsets[i00].y;
    sy = sy + ((K - u) * v) * g.offsets[i10].y;
    sy = sy + ((K - v) * u) * g.offsets[i01].y;
    sy = sy + (u * v) * g.offsets[i11].y;
    return {sx / K / K / K, sy / K / K / K};
}

Point mas(const Grid &g, double y, double x, Rules rules)
{
    const Point d = offsetAt(g, y, x, rules);
    return {x + d.x, y + d.y};
}

Point gps(const Grid &g, double y, double x, Rules rules)
{
    const Point d = offsetAt(g, y, x, rules);
    return {x - d.x, y - d.y};
}

}  // namespace reference
