// The offset alone at LANES points at once, from kernel_lanes.h's passes:
// where each point lies, its fractions, the corners weighed, and the sums
// scaled back as interpolateOffset scales them; zero where the range test
// turns a point away, as interpolateOffset gives it.  For grid sets, whose
// members add their offsets in their own units (grid_set.h).
//
// Included by each kernel file after kernel_lanes.h, in its namespace.

// n points from u and v (contiguous, grid units of degrees: x and y), n a
// multiple of LANES; the offsets into dx and dy.
template <bool corners>
LANE_FN void offsetTiles(const OffsetGrid &g, const double *u, const double *v, std::size_t n, double *dx,
                         double *dy)
{
    Tile tile;
    const bool prefetch = kPrefetchLargeGrids && static_cast<std::uint64_t>(g.recordCount) > kPrefetchRecordsAbove;
    const PointArrays a = {reinterpret_cast<const char *>(u), 8, reinterpret_cast<const char *>(v), 8,
                           nullptr,                           8, nullptr,                           8};
    const Lanes k = splat(kK);
    const Lanes zero = splat(0.0);
    for (std::size_t i = 0; n - i >= LANES;) {
        const std::size_t left = (n - i) / LANES;
        const int blocks = left < kTileBlocks ? static_cast<int>(left) : kTileBlocks;
        locate<true, corners, false>(g, prefetch, a, static_cast<std::ptrdiff_t>(i), blocks, nullptr, &tile);
        fractions(g, blocks, &tile);
        weigh<corners>(g, blocks, &tile);
        for (int b = 0; b < blocks; ++b) {
            const std::size_t at = i + static_cast<std::size_t>(b) * LANES;
            storeNext(reinterpret_cast<char *>(dx + at), select(tile.in[b], tile.sumX[b] / k / k / k, zero));
            storeNext(reinterpret_cast<char *>(dy + at), select(tile.in[b], tile.sumY[b] / k / k / k, zero));
        }
        i += static_cast<std::size_t>(blocks) * LANES;
    }
}

// Where only the defined area's calls run in the lanes (kLanesEveryCall),
// the scalar lookup, with the same bits.
LANE_FN void offsetLanes(const OffsetGrid &g, const double *u, const double *v, std::size_t n, double *dx,
                         double *dy)
{
    if constexpr (!kLanesEveryCall)
        offsetsScalar(g, u, v, n, dx, dy);
    else if (g.cornersPresent)
        offsetTiles<true>(g, u, v, n, dx, dy);
    else
        offsetTiles<false>(g, u, v, n, dx, dy);
}
