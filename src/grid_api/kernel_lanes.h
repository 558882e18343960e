// The lookup of interpolation.cpp for LANES points at once, one point to a
// lane.  Each lane runs the scalar lookup's IEEE operations in the same
// order, so its bits are that lookup's.  Where the scalar lookup works an
// integer step in 64-bit integers, a lane works it in doubles as the
// lookup's 32-bit build does; the proofs in interpolation.cpp show both give
// the same integers, and the rest of the arithmetic only sees those
// integers.
//
// Included by kernel_sse2.cpp and kernel_avx2.cpp inside a namespace of
// their own, so that each instruction set gets its own copy, with LANES and
// LANE_FN (the attributes of every function here) defined, and with
// <cstdint>, <cstring>, batch.h and interpolation.h included before.

typedef double Lanes __attribute__((vector_size(LANES * sizeof(double))));
typedef std::int64_t Mask __attribute__((vector_size(LANES * sizeof(double))));

constexpr double kK = kUnitsPerDegreeF64;
constexpr double kTwoTo52 = 4503599627370496.0;

LANE_FN Lanes splat(double c)
{
    Lanes v = {};
    for (int k = 0; k < LANES; ++k)
        v[k] = c;
    return v;
}

LANE_FN Lanes select(Mask m, Lanes a, Lanes b)
{
    return reinterpret_cast<Lanes>((reinterpret_cast<Mask>(a) & m) | (reinterpret_cast<Mask>(b) & ~m));
}

// floor(v) for 0 <= v < 2^52: adding and taking away 2^52 rounds v to a
// whole number (the doubles from 2^52 on are one apart), one too high when
// it rounded up.
LANE_FN Lanes floorNonNegative(Lanes v)
{
    const Lanes big = splat(kTwoTo52);
    const Lanes r = (v + big) - big;
    return select(r > v, r - splat(1.0), r);
}

// floor(v) for |v| < 2^52: the same on |v|, the sign put back, one off
// when the rounding went up.
LANE_FN Lanes floorAny(Lanes v)
{
    const Mask sign = reinterpret_cast<Mask>(splat(-0.0));
    const Lanes big = splat(kTwoTo52);
    const Lanes magnitude = reinterpret_cast<Lanes>(reinterpret_cast<Mask>(v) & ~sign);
    Lanes r = (magnitude + big) - big;
    r = reinterpret_cast<Lanes>(reinterpret_cast<Mask>(r) | (reinterpret_cast<Mask>(v) & sign));
    return select(r > v, r - splat(1.0), r);
}

// The lookup's place() on one axis, v in grid units inside the range and
// low the lower bound in grid units.  f = floor(v) - low is an exact
// integer below 2^52, so the double quotients truncate to the integer ones
// (fact (a) there), and f's remainder by K is floor(v)'s, low being a
// multiple of K.  Every product and sum is an integer below 2^53, exact.
LANE_FN void place(Lanes v, Lanes low, Lanes s, Lanes *line, Lanes *subdivision)
{
    const Lanes k = splat(kK);
    const Lanes f = floorAny(v) - low;
    const Lanes degrees = floorNonNegative(f / k);
    const Lanes r = f - degrees * k;
    const Lanes j = floorNonNegative(s * r / k);
    *line = degrees * s + j;
    *subdivision = j;
}

LANE_FN double loadAt(const char *base, std::ptrdiff_t stride, std::ptrdiff_t i)
{
    double v;
    std::memcpy(&v, base + i * stride, sizeof v);
    return v;
}

LANE_FN void storeAt(char *base, std::ptrdiff_t stride, std::ptrdiff_t i, double v)
{
    std::memcpy(base + i * stride, &v, sizeof v);
}

// Points i .. i + LANES - 1.  All inputs are read before any output is
// written, so an output may be its input.
template <bool subtract>
LANE_FN void convertBlock(const OffsetGrid &g, const PointArrays &a, std::ptrdiff_t i)
{
    Lanes x = {}, y = {};
    for (int k = 0; k < LANES; ++k) {
        x[k] = loadAt(a.x, a.xStride, i + k);
        y[k] = loadAt(a.y, a.yStride, i + k);
    }

    // The lookup's range test, lane by lane; a lane it turns away is worked
    // on the grid's lower corner, always inside, and its result dropped.
    const Lanes one = splat(1.0);
    const Mask in = (x >= splat(g.rangeLow[0])) & (x + one <= splat(g.rangeHigh[0])) &
                    (y >= splat(g.rangeLow[1])) & (y + one <= splat(g.rangeHigh[1]));
    Lanes outX, outY;
    bool any = false;
    for (int k = 0; k < LANES; ++k)
        any |= in[k] != 0;
    if (!any) {
        outX = subtract ? x - splat(0.0) : x + splat(0.0);
        outY = subtract ? y - splat(0.0) : y + splat(0.0);
    } else {
        const Lanes k = splat(kK);
        const Lanes s = splat(g.subdivisions);
        const Lanes ux = select(in, x, splat(g.rangeLow[0])) * k;
        const Lanes uy = select(in, y, splat(g.rangeLow[1])) * k;
        Lanes lineX, lineY, jx, jy;
        place(ux, splat(g.lowUnits[0]), s, &lineX, &jx);
        place(uy, splat(g.lowUnits[1]), s, &lineY, &jy);
        const Lanes corner = lineY * splat(g.rowStride) + lineX;

        Lanes px = {}, py = {}, wx = {}, wy = {};
        Lanes o00x = {}, o00y = {}, o01x = {}, o01y = {}, o10x = {}, o10y = {}, o11x = {}, o11y = {};
        const std::int64_t stride = g.rowStride;
        for (int l = 0; l < LANES; ++l) {
            const std::int64_t i00 = static_cast<std::int64_t>(corner[l]);
            std::int64_t i01 = i00 + 1;
            std::int64_t i10 = i00 + stride;
            std::int64_t i11 = i10 + 1;
            if (!g.cornersPresent) {
                const std::int64_t n = g.recordCount;
                i01 = i01 < n ? i01 : i00;
                i11 = i11 < n ? i11 : i00;
                i10 = i10 < n ? i10 : i00;
            }
            px[l] = g.positions[i00].x;
            py[l] = g.positions[i00].y;
            wx[l] = g.cellWidths[static_cast<std::int32_t>(jx[l])];
            wy[l] = g.cellWidths[static_cast<std::int32_t>(jy[l])];
            o00x[l] = g.offsets[i00].x;
            o00y[l] = g.offsets[i00].y;
            o01x[l] = g.offsets[i01].x;
            o01y[l] = g.offsets[i01].y;
            o10x[l] = g.offsets[i10].x;
            o10y[l] = g.offsets[i10].y;
            o11x[l] = g.offsets[i11].x;
            o11y[l] = g.offsets[i11].y;
        }

        const Lanes u = (ux - px) * k / wx;
        const Lanes v = (uy - py) * k / wy;
        const Lanes w00 = (k - u) * (k - v);
        const Lanes w10 = (k - u) * v;
        const Lanes w01 = (k - v) * u;
        const Lanes w11 = u * v;
        const Lanes dx = (w00 * o00x + w10 * o10x + w01 * o01x + w11 * o11x) / k / k / k;
        const Lanes dy = (w00 * o00y + w10 * o10y + w01 * o01y + w11 * o11y) / k / k / k;
        const Lanes zero = splat(0.0);
        outX = subtract ? select(in, x - dx, x - zero) : select(in, x + dx, x + zero);
        outY = subtract ? select(in, y - dy, y - zero) : select(in, y + dy, y + zero);
    }

    for (int k = 0; k < LANES; ++k) {
        storeAt(a.outX, a.outXStride, i + k, outX[k]);
        storeAt(a.outY, a.outYStride, i + k, outY[k]);
    }
}

template <bool subtract>
LANE_FN void convertRun(const OffsetGrid &g, const PointArrays &a, std::size_t first, std::size_t count)
{
    const std::size_t end = first + count;
    std::size_t i = first;
    for (; end - i >= LANES; i += LANES)
        convertBlock<subtract>(g, a, static_cast<std::ptrdiff_t>(i));
    if (i < end)
        convertScalar(g, subtract ? Direction::toGps : Direction::toMas, a, i, end - i);
}
