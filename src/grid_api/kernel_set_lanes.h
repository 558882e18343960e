// A grid set's lookups (grid_set.h) LANES points at once.  Each point's
// member comes from the finer cells (fineMember, in the lanes), or from
// memberAt (the cell's list or the buckets, one point at a time) where a
// cell leaves it to them.  A tile's points of one member (the tile
// before's, or the tile's commonest where no more than half are that
// one's) go through that member's lookup in the lanes, from the point's
// place in its cells (memberCell) to its answer (memberAnswer), with
// setLookupIn's bits.  The tile's other points, those no member holds and
// those moved by 360 degrees, are left to the caller with their members.
//
// Included by each kernel file after kernel_lanes.h, in its namespace.

struct SetTile {
    Lanes x[kTileBlocks], y[kTileBlocks];   // the inputs, degrees
    unsigned mine[kTileBlocks];             // lane bits: the point is the member's
    unsigned shifted[kTileBlocks];          // and: memberAt moved it by 360 degrees
    double u[kTilePoints], v[kTilePoints];  // its place in the member's cells
    std::int32_t member[kTilePoints];       // each point's member, -1 none
    double shift[kTilePoints];              // and its shift, 0 in the cells
};

// The member that most of the points have, where more than half have one
// (Boyer and Moore's vote), else one of theirs; -1 where none has one.
inline std::int32_t commonestMember(const std::int32_t *member, int n)
{
    std::int32_t candidate = -1;
    int votes = 0;
    for (int p = 0; p < n; ++p) {
        if (member[p] < 0)
            continue;
        if (votes == 0)
            candidate = member[p];
        votes += member[p] == candidate ? 1 : -1;
    }
    return candidate;
}

// Each point's place in member m's cells (memberCell's sums, x unmoved),
// whether the point is m's or not: the place is in m's range either way,
// and the answers of the points that are not m's are dropped.  So the
// lookup's reads do not wait for the reads that find the members.
LANE_FN void placeIn(const SetMember &m, Lanes x, Lanes y, double *u, double *v)
{
    const Lanes u0 = splat(m.u0), uLast = splat(m.uLast), v0 = splat(m.v0), vLast = splat(m.vLast);
    const Lanes cu = u0 + ((x + splat(0.0)) - splat(m.entry.west)) * splat(m.perLon);
    const Lanes cv = v0 + (y - splat(m.entry.south)) * splat(m.perLat);
    storeNext(reinterpret_cast<char *>(u), select(cu < u0, u0, select(cu > uLast, uLast, cu)));
    storeNext(reinterpret_cast<char *>(v), select(cv < v0, v0, select(cv > vLast, vLast, cv)));
}

// The tile's inputs, blocks 0 .. blocks - 1 from point i, and their places
// in member k's cells (k may be -1).
template <bool contiguous>
LANE_FN void readTile(const GridSet &s, std::int32_t k, const PointArrays &a, std::ptrdiff_t i, int blocks,
                      SetTile *t)
{
    for (int b = 0; b < blocks; ++b) {
        const std::ptrdiff_t at = i + b * LANES;
        t->x[b] = contiguous ? loadNext(a.x + at * 8) : loadAt(a.x, a.xStride, at);
        t->y[b] = contiguous ? loadNext(a.y + at * 8) : loadAt(a.y, a.yStride, at);
        if (k >= 0)
            placeIn(s.members[k], t->x[b], t->y[b], t->u + b * LANES, t->v + b * LANES);
    }
}

// Members in lanes, as 32-bit integers, and the bits of a comparison.
typedef std::int32_t Members __attribute__((vector_size(LANES * sizeof(std::int32_t))));

LANE_FN unsigned memberBits(Members set)
{
    return maskBits(__builtin_convertvector(set, Mask));
}

// Each point's member and shift (memberAt's: fineMember's test and cell in
// the lanes, then memberAt itself for the points the cells leave to it),
// and whether it is member k's (never where k < 0).  Returns how many
// points are.
LANE_FN int findMembers(const GridSet &s, std::int32_t k, int blocks, SetTile *t)
{
    const Lanes zero = splat(0.0);
    const Lanes columns = splat(s.fineColumns), rows = splat(s.fineRows);
    const Lanes west = splat(s.west), south = splat(s.south), perColumn = splat(s.perColumn),
                perRow = splat(s.perRow);
    const Members ask = Members{} + kAskBuckets;
    // Where the set has no cells, its columns are 0, no lane is in one, and
    // this stands in for them.
    static const std::int16_t kNoCells[1] = {kAskBuckets};
    const std::int16_t *fine = s.fine != nullptr ? s.fine : kNoCells;
    unsigned askAny = 0;
    int mine = 0;
    for (int b = 0; b < blocks; ++b) {
        const Lanes u = (t->x[b] - west) * perColumn, v = (t->y[b] - south) * perRow;
        const Mask inCells = (u >= zero) & (u < columns) & (v >= zero) & (v < rows);
        std::int32_t cell[LANES];
        toIndices(select(inCells, floorOf(v) * columns + floorOf(u), zero), cell);
        Members m;
        for (int l = 0; l < LANES; ++l)
            m[l] = fine[cell[l]];
        const Members in = __builtin_convertvector(inCells, Members);
        const Members member = (m & in) | (ask & ~in);
        std::memcpy(t->member + b * LANES, &member, sizeof member);
        askAny |= memberBits(member < -1);
        const unsigned bits = k >= 0 ? memberBits(member == k) : 0u;
        t->mine[b] = bits;
        t->shifted[b] = 0;
        mine += __builtin_popcount(bits);
    }
    std::memset(t->shift, 0, sizeof(double) * static_cast<std::size_t>(blocks * LANES));
    // The cells an edge crosses apart, so that the reads above do not wait
    // on their walks.
    if (askAny != 0)
        for (int p = 0; p < blocks * LANES; ++p) {
            if (t->member[p] >= -1)
                continue;
            const int b = p / LANES, l = p % LANES;
            t->member[p] = memberAt(s, t->x[b][l], t->y[b][l], &t->shift[p]);
            if (t->shift[p] != 0.0)
                t->shifted[b] |= 1u << l;
            else if (k >= 0 && t->member[p] == k) {
                t->mine[b] |= 1u << l;
                ++mine;
            }
        }
    return mine;
}

// Whether each point is member k's, their members known, and their places
// in its cells.  Returns how many are.
LANE_FN int placeAgain(const GridSet &s, std::int32_t k, int blocks, SetTile *t)
{
    int mine = 0;
    for (int b = 0; b < blocks; ++b) {
        Members member;
        std::memcpy(&member, t->member + b * LANES, sizeof member);
        const unsigned bits = memberBits(member == k) & ~t->shifted[b];
        placeIn(s.members[k], t->x[b], t->y[b], t->u + b * LANES, t->v + b * LANES);
        mine += __builtin_popcount(bits);
        t->mine[b] = bits;
    }
    return mine;
}

// Member k's lookup at the tile's places in its cells, in two parts: the
// first (locate) asks for the corners, the second (the fractions and
// weights) uses them.
template <bool corners>
LANE_FN void locateIn(const OffsetGrid &g, int blocks, const SetTile &t, Tile *lookup)
{
    const bool prefetch = kPrefetchLargeGrids && static_cast<std::uint64_t>(g.recordCount) > kPrefetchRecordsAbove;
    const PointArrays cells = {reinterpret_cast<const char *>(t.u), 8, reinterpret_cast<const char *>(t.v), 8,
                               nullptr,                             8, nullptr,                             8};
    locate<true, corners, false>(g, prefetch, cells, 0, blocks, nullptr, lookup);
}

LANE_FN void locateInMember(const GridSet &s, std::int32_t k, int blocks, const SetTile &t, Tile *lookup)
{
    if (s.members[k].grid.cornersPresent)
        locateIn<true>(s.members[k].grid, blocks, t, lookup);
    else
        locateIn<false>(s.members[k].grid, blocks, t, lookup);
}

LANE_FN void weighInMember(const GridSet &s, std::int32_t k, int blocks, Tile *lookup)
{
    const OffsetGrid &g = s.members[k].grid;
    fractions(g, blocks, lookup);
    if (g.cornersPresent)
        weigh<true>(g, blocks, lookup);
    else
        weigh<false>(g, blocks, lookup);
}

// Member m's answers (memberAnswer, with no shift) from the offsets the
// lookup found, into the outputs; the other points of set s into left.  Returns how
// many were left.
template <bool contiguous>
LANE_FN std::size_t answerIn(const GridSet &s, const SetMember &m, double sign, const PointArrays &a, std::ptrdiff_t i, int blocks,
                             const Tile &lookup, const SetTile &t, SetPoint *left)
{
    const Lanes k = splat(kK);
    const Lanes zero = splat(0.0);
    const Lanes signs = splat(sign);
    std::size_t n = 0;
    for (int b = 0; b < blocks; ++b) {
        const std::ptrdiff_t at = i + b * LANES;
        const Lanes dx = select(lookup.in[b], lookup.sumX[b] / k / k / k, zero);
        const Lanes dy = select(lookup.in[b], lookup.sumY[b] / k / k / k, zero);
        const Lanes outX = (t.x[b] + zero) + signs * (dx * splat(m.entry.lonStep));
        const Lanes outY = t.y[b] + signs * (dy * splat(m.entry.latStep));
        const unsigned mine = t.mine[b];
        if (contiguous && mine == (1u << LANES) - 1) {
            storeNext(a.outX + at * 8, outX);
            storeNext(a.outY + at * 8, outY);
            continue;
        }
        for (int l = 0; l < LANES; ++l) {
            const std::size_t j = static_cast<std::size_t>(at + l);
            const int p = b * LANES + l;
            if ((mine >> l) & 1u) {
                const double ox = outX[l], oy = outY[l];
                std::memcpy(a.outX + static_cast<std::ptrdiff_t>(j) * a.outXStride, &ox, sizeof ox);
                std::memcpy(a.outY + static_cast<std::ptrdiff_t>(j) * a.outYStride, &oy, sizeof oy);
            } else {
                left[n++] = SetPoint{j, t.x[b][l], t.y[b][l], t.shift[p], t.member[p]};
                // Its cell, in a member the caches seldom hold, asked for
                // now: the caller looks it up once the block is done.
                if (t.member[p] >= 0)
                    prefetchCell(s.members[t.member[p]], t.x[b][l] + t.shift[p], t.y[b][l]);
            }
        }
    }
    return n;
}

template <bool contiguous>
LANE_FN std::size_t setTiles(const GridSet &s, double sign, const PointArrays &a, std::size_t first,
                             std::size_t end, SetPoint *left)
{
    Tile lookup;
    SetTile t;
    std::size_t n = 0;
    // The member of the tile before, taken to be this one's until its
    // members are found: points near each other mostly share one.  The
    // lookup in it starts at once, and the reads that find the members
    // wait beside its own.
    std::int32_t k = -1;
    for (std::size_t i = first; end - i >= LANES;) {
        const std::size_t blocksLeft = (end - i) / LANES;
        const int blocks = blocksLeft < kTileBlocks ? static_cast<int>(blocksLeft) : kTileBlocks;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i);
        readTile<contiguous>(s, k, a, at, blocks, &t);
        if (k >= 0)
            locateInMember(s, k, blocks, t, &lookup);
        int mine = findMembers(s, k, blocks, &t);
        if (2 * mine <= blocks * LANES) {
            const std::int32_t most = commonestMember(t.member, blocks * LANES);
            if (most >= 0 && most != k) {
                k = most;
                mine = placeAgain(s, k, blocks, &t);
                locateInMember(s, k, blocks, t, &lookup);
            }
        }
        if (mine == 0) {
            for (int p = 0; p < blocks * LANES; ++p)
                left[n++] = SetPoint{i + static_cast<std::size_t>(p), t.x[p / LANES][p % LANES],
                                     t.y[p / LANES][p % LANES], t.shift[p], t.member[p]};
        } else {
            weighInMember(s, k, blocks, &lookup);
            n += answerIn<contiguous>(s, s.members[k], sign, a, at, blocks, lookup, t, left + n);
        }
        i += static_cast<std::size_t>(blocks) * LANES;
    }
    return n;
}

// Points first .. first + count - 1: those the lanes answer into the
// outputs, the others (and the last, fewer than LANES) into left, with
// their members; returns how many were left.  A tile's inputs are all read
// before any of its outputs is written.
LANE_FN std::size_t convertSetLanes(const GridSet &s, Direction direction, const PointArrays &a,
                                    std::size_t first, std::size_t count, SetPoint *left)
{
    const std::size_t end = first + count;
    const std::size_t blocked = end - count % LANES;
    const double sign = direction == Direction::toMas ? 1.0 : -1.0;
    constexpr std::ptrdiff_t d = sizeof(double);
    const bool contiguous = a.xStride == d && a.yStride == d && a.outXStride == d && a.outYStride == d;
    std::size_t n = contiguous ? setTiles<true>(s, sign, a, first, blocked, left)
                               : setTiles<false>(s, sign, a, first, blocked, left);
    return n + convertSetScalar(s, a, blocked, end - blocked, left + n);
}
