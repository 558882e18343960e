// The lookup of lookup_kernel.h for LANES points at once, one point to a
// lane.  Each lane runs the scalar lookup's IEEE operations in the same
// order, so its bits are that lookup's.  Where the scalar lookup works an
// integer step in 64-bit integers (cell, subdivision, sample index), a lane
// works it in doubles holding whole numbers below 2^53, where every sum and
// product is exact and each quotient by K is the integer one
// (quotientByK): the same integers, and the rest of the arithmetic only
// sees those.
//
// Included by kernel_avx2.cpp, kernel_avx512.cpp and kernel_wasm.cpp inside
// a namespace of their own, so that each instruction set gets its own copy.
// Defined before: LANES and LANE_FN (the attributes of every function here),
// kPrefetchLargeGrids (whether locate asks for the corner rows of grids
// larger than the caches: it pays with some kernels and not with others),
// kLanesEveryCall (false: only the defined area's calls on arrays of
// consecutive doubles run in the lanes, the rest in the scalar lookup,
// whose bits are the same, for a smaller kernel);
// optionally LANE_FLOOR (an exact floor instruction) and LANE_SELECT (a
// blend by mask, select's bits in one instruction); <cmath>, <cstdint>,
// <cstring>, batch.h and interpolation.h included; the types Lanes and Mask
// and these moves into, between and out of lanes:
//   Lanes splat(double c);                              // c in every lane
//   Lanes lanesOf(const double v[LANES]);
//   unsigned maskBits(Mask m);                          // bit l: lane l set
//   void toIndices(Lanes v, std::int32_t out[LANES]);  // whole numbers
//   void pairsAt(const GeoPoint *base, const std::int32_t i[LANES],
//                Lanes *x, Lanes *y);                   // base[i[l]]
//   void positionsAt(const StoredPosition *base, const std::int32_t i[LANES],
//                    Lanes *x, Lanes *y);               // base[i[l]], widened
//   void twoPairsAt(const GeoPoint *base, const std::int32_t i[LANES],
//                   std::ptrdiff_t step, Lanes out[4]);
//       // base[i[l] + step] and the one after it: x, y, next x, next y

constexpr double kK = kUnitsPerDegreeF64;
constexpr double kTwoTo52 = 4503599627370496.0;

LANE_FN Lanes select(Mask m, Lanes a, Lanes b)
{
#if defined(LANE_SELECT)
    return LANE_SELECT(m, a, b);
#else
    return reinterpret_cast<Lanes>((reinterpret_cast<Mask>(a) & m) | (reinterpret_cast<Mask>(b) & ~m));
#endif
}

// Bit l of bits as byte l of the result, 1 or 0.  Up to four bits, the
// product's copies of bits, 7 apart, do not overlap and put bit l at 8l.
LANE_FN std::uint64_t bytesOfBits(unsigned bits)
{
    if constexpr (LANES <= 4)
        return (bits * std::uint64_t{0x00204081}) & 0x01010101;
    std::uint64_t r = 0;
    for (int l = 0; l < LANES; ++l)
        r |= std::uint64_t{(bits >> l) & 1u} << (8 * l);
    return r;
}

// floor(v) for |v| < 2^52: adding and taking away 2^52 rounds |v| to a
// whole number (the doubles from 2^52 on are one apart); the sign goes
// back on, and the result is one too high where the rounding went up.
LANE_FN Lanes floorBySum(Lanes v)
{
    const Mask sign = reinterpret_cast<Mask>(splat(-0.0));
    const Lanes big = splat(kTwoTo52);
    const Lanes magnitude = reinterpret_cast<Lanes>(reinterpret_cast<Mask>(v) & ~sign);
    Lanes r = (magnitude + big) - big;
    r = reinterpret_cast<Lanes>(reinterpret_cast<Mask>(r) | (reinterpret_cast<Mask>(v) & sign));
    return select(r > v, r - splat(1.0), r);
}

LANE_FN Lanes floorOf(Lanes v)
{
#if defined(LANE_FLOOR)
    return LANE_FLOOR(v);
#else
    return floorBySum(v);
#endif
}

// The integer quotient of a by K, for whole numbers a in [0, 2^52): what
// floor(a / K) gives (fact (a) in lookup_kernel.h), found without a
// division.  kBelowInverse lies two doubles under 1 / K, at least 2^-52 of
// it below, so a * kBelowInverse, even rounded up, is below a / K, and it is
// above a / K - 1 (the rounding errs by less than 2^-50 of a / K < 2^33).
// Its floor q is the quotient or one under; r = a - q * K is exact (whole
// numbers below 2^53) and says which.
LANE_FN Lanes quotientByK(Lanes a, Lanes belowInverse)
{
    const Lanes k = splat(kK);
    const Lanes q = floorOf(a * belowInverse);
    const Lanes r = a - q * k;
    return q + reinterpret_cast<Lanes>(reinterpret_cast<Mask>(splat(1.0)) & (r >= k));
}

// The lookup's place() on one axis, v in grid units inside the range and
// low the lower bound in grid units.  f = floor(v) - low is a whole number
// in [0, 2^52), the degrees are f / K, and the line, degrees * S plus the
// subdivision trunc(S * (f mod K) / K), is (S * f) / K, S * degrees being
// whole (in integers; S * f is below 2^31 * K < 2^51).  Every product and
// sum is a whole number below 2^53, exact.  The subdivision is line mod S,
// whose width the line's place holds.
LANE_FN Lanes lineOf(Lanes v, Lanes low, Lanes s, Lanes belowInverse)
{
    return quotientByK(s * (floorOf(v) - low), belowInverse);
}

// The places of lines line[l]: their positions and their cells' widths,
// read as pairsAt reads a pair of doubles.
LANE_FN void placesAt(const LinePlace *places, Lanes line, Lanes *position, Lanes *width)
{
    static_assert(sizeof(LinePlace) == sizeof(GeoPoint) && offsetof(LinePlace, width) == offsetof(GeoPoint, y));
    std::int32_t i[LANES];
    toIndices(line, i);
    pairsAt(reinterpret_cast<const GeoPoint *>(places), i, position, width);
}

// LANES doubles from base + i * stride on, one at a time.
LANE_FN Lanes loadAt(const char *base, std::ptrdiff_t stride, std::ptrdiff_t i)
{
    const char *first = base + i * stride;
    double v[LANES];
    for (int k = 0; k < LANES; ++k)
        std::memcpy(&v[k], first + k * stride, sizeof(double));
    return lanesOf(v);
}

LANE_FN Lanes loadNext(const char *first)
{
    Lanes v;
    std::memcpy(&v, first, sizeof v);
    return v;
}

LANE_FN void storeNext(char *first, Lanes v)
{
    std::memcpy(first, &v, sizeof v);
}

LANE_FN void storeAt(char *base, std::ptrdiff_t stride, std::ptrdiff_t i, Lanes v)
{
    char *first = base + i * stride;
    for (int k = 0; k < LANES; ++k) {
        const double e = v[k];
        std::memcpy(first + k * stride, &e, sizeof e);
    }
}

// Points go in tiles, each in four passes: where every point lies (range
// test, cell, subdivision), its fractions in the cell, the corners weighed,
// the scaling back to degrees.  Each pass is a short chain of operations
// per block of lanes, so the processor overlaps many blocks; one pass over
// the whole lookup would be one long chain of divisions and loads.
constexpr int kTileBlocks = 16;
// Grids of more records than this (24 bytes each, 12 MiB) are read from
// memory rather than from the caches.
constexpr std::uint64_t kPrefetchRecordsAbove = std::uint64_t{1} << 19;
constexpr int kTilePoints = kTileBlocks * LANES;

struct Tile {
    Lanes x[kTileBlocks], y[kTileBlocks];    // the inputs, degrees
    Lanes ux[kTileBlocks], uy[kTileBlocks];  // the point worked on, grid units
    Lanes wx[kTileBlocks], wy[kTileBlocks];  // the widths of its cell
    Lanes px[kTileBlocks], py[kTileBlocks];  // its lower corner's position,
                                             // on a lattice
    Mask in[kTileBlocks];                    // the range test's answer
    Lanes u[kTileBlocks], v[kTileBlocks];    // the fractions, K one width
    Lanes sumX[kTileBlocks], sumY[kTileBlocks];  // the weighted corners
    // The sample indices of the cell's corners: lower, right, above, both.
    // Where every corner is a record the three after the lower one are not
    // kept: they lie 1, a row and a row and 1 further on.
    std::int32_t i00[kTilePoints], i01[kTilePoints], i10[kTilePoints], i11[kTilePoints];
};

// Pass one over blocks 0 .. blocks - 1 of the tile starting at point i.
// All inputs of the tile are read here, before any output is written, so an
// output may be its input.
// Where the grid is far larger than the caches, the corner rows of the
// tile's points are asked for at the end, so that they arrive while the
// fractions are worked out.
// With box, the lanes outside the defined area's box (area.h's rule at
// the point's own longitude) are turned away with those the range test
// turns away.
template <bool contiguous, bool corners, bool box>
LANE_FN void locate(const OffsetGrid &g, bool prefetch, const PointArrays &a, std::ptrdiff_t i, int blocks,
                    const AreaLanes *area, Tile *t)
{
    const Lanes one = splat(1.0);
    const Lanes k = splat(kK);
    const Lanes s = splat(g.subdivisions);
    const Lanes stride = splat(g.rowStride);
    const Lanes count = splat(static_cast<double>(g.recordCount));
    const Lanes belowInverse = splat(std::nextafter(std::nextafter(1.0 / kK, 0.0), 0.0));
    for (int b = 0; b < blocks; ++b) {
        const std::ptrdiff_t at = i + b * LANES;
        const Lanes x = contiguous ? loadNext(a.x + at * 8) : loadAt(a.x, a.xStride, at);
        const Lanes y = contiguous ? loadNext(a.y + at * 8) : loadAt(a.y, a.yStride, at);
        // The lookup's range test, lane by lane; a lane it turns away is
        // worked on the grid's lower corner, always inside, and its result
        // dropped.  With the box, the range and the box in one.
        Mask in;
        if constexpr (box)
            in = (x >= splat(area->inWest)) & (x <= splat(area->inEast)) & (y >= splat(area->inSouth)) &
                 (y <= splat(area->inNorth));
        else
            in = (x >= splat(g.rangeLow[0])) & (x + one <= splat(g.rangeHigh[0])) & (y >= splat(g.rangeLow[1])) &
                 (y + one <= splat(g.rangeHigh[1]));
        const Lanes ux = select(in, x, splat(g.rangeLow[0])) * k;
        const Lanes uy = select(in, y, splat(g.rangeLow[1])) * k;
        const Lanes lineX = lineOf(ux, splat(g.lowUnits[0]), s, belowInverse);
        const Lanes lineY = lineOf(uy, splat(g.lowUnits[1]), s, belowInverse);
        // Whole numbers below 2^31, the loader refusing grids whose indices
        // would not fit, and so exact.
        const Lanes i00 = lineY * stride + lineX;
        toIndices(i00, t->i00 + b * LANES);
        if (!corners) {
            // Corners past the last record stand in with the lower one.
            const Lanes i01 = i00 + one;
            const Lanes i10 = i00 + stride;
            const Lanes i11 = i10 + one;
            toIndices(select(i01 < count, i01, i00), t->i01 + b * LANES);
            toIndices(select(i10 < count, i10, i00), t->i10 + b * LANES);
            toIndices(select(i11 < count, i11, i00), t->i11 + b * LANES);
        }
        placesAt(g.columnPlaces, lineX, &t->px[b], &t->wx[b]);
        placesAt(g.rowPlaces, lineY, &t->py[b], &t->wy[b]);
        t->x[b] = x;
        t->y[b] = y;
        t->ux[b] = ux;
        t->uy[b] = uy;
        t->in[b] = in;
    }
    if (prefetch)
        for (int p = 0; p < blocks * LANES; ++p) {
            const std::int32_t at = t->i00[p];
            __builtin_prefetch(g.offsets + at);
            __builtin_prefetch(g.offsets + at + g.rowStride);
            if (!g.lattice)
                __builtin_prefetch(g.positions + at);
        }
}

// Pass two: the fractions u and v of each point in its cell, scaled so
// that K stands for one width.  Off a lattice the lower corner's position
// is its record's.
LANE_FN void fractions(const OffsetGrid &g, int blocks, Tile *t)
{
    const Lanes k = splat(kK);
    for (int b = 0; b < blocks; ++b) {
        if (!g.lattice)
            positionsAt(g.positions, t->i00 + b * LANES, &t->px[b], &t->py[b]);
        t->u[b] = (t->ux[b] - t->px[b]) * k / t->wx[b];
        t->v[b] = (t->uy[b] - t->py[b]) * k / t->wy[b];
    }
}

// Pass three: the corners weighted and summed, in the lookup's order.
template <bool corners>
LANE_FN void weigh(const OffsetGrid &g, int blocks, Tile *t)
{
    const Lanes k = splat(kK);
    const std::ptrdiff_t stride = g.rowStride;
    for (int b = 0; b < blocks; ++b) {
        const std::int32_t *i00 = t->i00 + b * LANES;
        Lanes o00x, o00y, o01x, o01y, o10x, o10y, o11x, o11y;
        if (corners) {
            Lanes lower[4], upper[4];
            twoPairsAt(g.offsets, i00, 0, lower);
            twoPairsAt(g.offsets, i00, stride, upper);
            o00x = lower[0], o00y = lower[1], o01x = lower[2], o01y = lower[3];
            o10x = upper[0], o10y = upper[1], o11x = upper[2], o11y = upper[3];
        } else {
            pairsAt(g.offsets, i00, &o00x, &o00y);
            pairsAt(g.offsets, t->i01 + b * LANES, &o01x, &o01y);
            pairsAt(g.offsets, t->i10 + b * LANES, &o10x, &o10y);
            pairsAt(g.offsets, t->i11 + b * LANES, &o11x, &o11y);
        }
        const Lanes u = t->u[b], v = t->v[b];
        const Lanes w00 = (k - u) * (k - v);
        const Lanes w10 = (k - u) * v;
        const Lanes w01 = (k - v) * u;
        const Lanes w11 = u * v;
        t->sumX[b] = w00 * o00x + w10 * o10x + w01 * o01x + w11 * o11x;
        t->sumY[b] = w00 * o00y + w10 * o10y + w01 * o01y + w11 * o11y;
    }
}

// Pass four: the sums scaled back to degrees, the offsets applied, the
// results written.  In the defined area (area not null) a point outside
// passes through unchanged (or becomes NaN), and one the rule might find
// 360 degrees away keeps its input for the rule; each point's status goes
// to status[point - first], and the number of those left to the rule is
// added to *toRule.
template <bool subtract, bool contiguous, bool inArea>
LANE_FN void finish(const PointArrays &a, std::ptrdiff_t i, int blocks, const Tile &t,
                    const AreaLanes *area, signed char *status, std::size_t first, std::size_t *toRule)
{
    const Lanes k = splat(kK);
    const Lanes zero = splat(0.0);
    for (int b = 0; b < blocks; ++b) {
        const Lanes dx = t.sumX[b] / k / k / k;
        const Lanes dy = t.sumY[b] / k / k / k;
        const Lanes x = t.x[b], y = t.y[b];
        const Mask in = t.in[b];
        Lanes outX, outY;
        const std::ptrdiff_t at = i + b * LANES;
        if constexpr (inArea) {
            const Lanes vx = subtract ? x - dx : x + dx;
            const Lanes vy = subtract ? y - dy : y + dy;
            Mask ok = in;
            // Mas to GPS: the GPS point found must lie in the area.
            if constexpr (subtract)
                ok = ok & (vx >= splat(area->inWest)) & (vx <= splat(area->inEast)) & (vy >= splat(area->inSouth)) &
                     (vy <= splat(area->inNorth));
            // wrapShifts' test, lane by lane.
            const Lanes east = x + splat(360.0), west = x - splat(360.0);
            const Lanes low = splat(area->wrapLow), high = splat(area->wrapHigh);
            const Mask rule = ~ok & (((east <= high) & (east >= low)) | ((west >= low) & (west <= high)));
            const Lanes passX = area->nanOutside ? select(rule, x, splat(NAN)) : x;
            const Lanes passY = area->nanOutside ? select(rule, y, splat(NAN)) : y;
            outX = select(ok, vx, passX);
            outY = select(ok, vy, passY);
            // The statuses as bytes, one a lane (little-endian): 1 outside,
            // 1 - 1 converted, 1 + 2 left to the rule (never converted).
            static_assert(DRAVIN_POINT_CONVERTED == 0 && DRAVIN_POINT_OUTSIDE == 1 && kPointToRule == 3);
            static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
            const unsigned ruleBits = maskBits(rule);
            const std::uint64_t statuses =
                bytesOfBits((1u << LANES) - 1) - bytesOfBits(maskBits(ok)) + 2 * bytesOfBits(ruleBits);
            std::memcpy(status + (static_cast<std::size_t>(at) - first), &statuses, LANES);
            if (ruleBits != 0)
                *toRule += static_cast<std::size_t>(__builtin_popcount(ruleBits));
        } else {
            // Outside, the zero offset: x + 0 turns -0 into +0, x - 0 keeps it.
            outX = subtract ? select(in, x - dx, x - zero) : select(in, x + dx, x + zero);
            outY = subtract ? select(in, y - dy, y - zero) : select(in, y + dy, y + zero);
        }
        if (contiguous) {
            storeNext(a.outX + at * 8, outX);
            storeNext(a.outY + at * 8, outY);
        } else {
            storeAt(a.outX, a.outXStride, at, outX);
            storeAt(a.outY, a.outYStride, at, outY);
        }
    }
}

template <bool subtract, bool contiguous, bool corners, bool inArea = false>
LANE_FN void convertTiles(const OffsetGrid &g, const PointArrays &a, std::size_t first, std::size_t end,
                          const AreaLanes *area = nullptr, signed char *status = nullptr,
                          std::size_t *toRule = nullptr)
{
    Tile tile;
    const bool prefetch = kPrefetchLargeGrids && static_cast<std::uint64_t>(g.recordCount) > kPrefetchRecordsAbove;
    for (std::size_t i = first; end - i >= LANES;) {
        const std::size_t left = (end - i) / LANES;
        const int blocks = left < kTileBlocks ? static_cast<int>(left) : kTileBlocks;
        locate<contiguous, corners, inArea && !subtract>(g, prefetch, a, static_cast<std::ptrdiff_t>(i), blocks,
                                                         area, &tile);
        fractions(g, blocks, &tile);
        weigh<corners>(g, blocks, &tile);
        finish<subtract, contiguous, inArea>(a, static_cast<std::ptrdiff_t>(i), blocks, tile, area, status, first,
                                             toRule);
        i += static_cast<std::size_t>(blocks) * LANES;
    }
}

template <bool subtract>
LANE_FN void convertRun(const OffsetGrid &g, const PointArrays &a, std::size_t first, std::size_t count)
{
    const std::size_t end = first + count;
    const std::size_t blocked = end - count % LANES;
    constexpr std::ptrdiff_t d = sizeof(double);
    const bool contiguous = a.xStride == d && a.yStride == d && a.outXStride == d && a.outYStride == d;
    if (contiguous && g.cornersPresent)
        convertTiles<subtract, true, true>(g, a, first, blocked);
    else if (contiguous)
        convertTiles<subtract, true, false>(g, a, first, blocked);
    else if (g.cornersPresent)
        convertTiles<subtract, false, true>(g, a, first, blocked);
    else
        convertTiles<subtract, false, false>(g, a, first, blocked);
    if (end - blocked >= LANES / 2) {
        // The last points as one block: copied out first (an output may be
        // its input), the lanes past them filled with the first of them.
        const std::size_t left = end - blocked;
        double in[2][LANES], out[2][LANES];
        for (std::size_t k = 0; k < LANES; ++k) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(blocked + (k < left ? k : 0));
            std::memcpy(&in[0][k], a.x + at * a.xStride, sizeof(double));
            std::memcpy(&in[1][k], a.y + at * a.yStride, sizeof(double));
        }
        const PointArrays block = {reinterpret_cast<const char *>(in[0]), d, reinterpret_cast<const char *>(in[1]), d,
                                   reinterpret_cast<char *>(out[0]),      d, reinterpret_cast<char *>(out[1]),     d};
        if (g.cornersPresent)
            convertTiles<subtract, true, true>(g, block, 0, LANES);
        else
            convertTiles<subtract, true, false>(g, block, 0, LANES);
        for (std::size_t k = 0; k < left; ++k) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(blocked + k);
            std::memcpy(a.outX + at * a.outXStride, &out[0][k], sizeof(double));
            std::memcpy(a.outY + at * a.outYStride, &out[1][k], sizeof(double));
        }
    } else if (blocked < end) {
        convertScalar(g, subtract ? Direction::toGps : Direction::toMas, a, blocked, end - blocked);
    }
}

// The same in the defined area: whole blocks in the lanes, the last points
// (fewer than a block) by the rule itself.  Returns how many points the
// lanes left to the rule.
template <bool subtract>
LANE_FN std::size_t convertRunInArea(const OffsetGrid &g, const PointArrays &a, std::size_t first,
                                     std::size_t count, const AreaLanes &area, signed char *status)
{
    const std::size_t end = first + count;
    const std::size_t blocked = end - count % LANES;
    constexpr std::ptrdiff_t d = sizeof(double);
    const bool contiguous = a.xStride == d && a.yStride == d && a.outXStride == d && a.outYStride == d;
    if (!kLanesEveryCall && !contiguous)
        return convertScalarInArea(g, subtract ? Direction::toGps : Direction::toMas, a, first, count, area, status);
    std::size_t toRule = 0;
    if (contiguous && g.cornersPresent)
        convertTiles<subtract, true, true, true>(g, a, first, blocked, &area, status, &toRule);
    else if (contiguous)
        convertTiles<subtract, true, false, true>(g, a, first, blocked, &area, status, &toRule);
    else if (g.cornersPresent)
        convertTiles<subtract, false, true, true>(g, a, first, blocked, &area, status, &toRule);
    else
        convertTiles<subtract, false, false, true>(g, a, first, blocked, &area, status, &toRule);
    if (blocked < end)
        toRule += convertScalarInArea(g, subtract ? Direction::toGps : Direction::toMas, a, blocked, end - blocked,
                                      area, status + (blocked - first));
    return toRule;
}

// The kernel's one entry: the frame's answer (area null), or the defined
// area's with the statuses.
LANE_FN std::size_t convertLanes(const OffsetGrid &grid, Direction direction, const PointArrays &arrays,
                                 std::size_t first, std::size_t count, const AreaLanes *area, signed char *status)
{
    const bool toMas = direction == Direction::toMas;
    if (area != nullptr)
        return toMas ? convertRunInArea<false>(grid, arrays, first, count, *area, status)
                     : convertRunInArea<true>(grid, arrays, first, count, *area, status);
    if (!kLanesEveryCall)
        convertScalar(grid, direction, arrays, first, count);
    else if (toMas)
        convertRun<false>(grid, arrays, first, count);
    else
        convertRun<true>(grid, arrays, first, count);
    return 0;
}
