#include "set_conversions.h"

#include <cmath>
#include <cstring>

#include "dravin_grid.h"

namespace dravin::grid_api {
namespace {

// Point i's answer into the outputs, NaN outside where asked.
void put(const SetCall &c, std::size_t i, AreaPoint r)
{
    if (r.outcome == PointOutcome::outside && c.nanOutside)
        r.point = GeoPoint{NAN, NAN};
    writeAt(c.outX, c.outXStride, i, r.point.x);
    writeAt(c.outY, c.outYStride, i, r.point.y);
    if (c.status != nullptr)
        c.status[static_cast<std::ptrdiff_t>(i) * c.statusStride] = pointStatus(r.outcome);
}

}  // namespace

namespace {

// Points a block: each point's member found, the points of each member
// gathered and their offsets found in the kernel's lanes, then the
// block's answers in order.
constexpr std::size_t kSetBlock = 1024;
// Members a block gathers; the points of any further member are answered
// one at a time.
constexpr int kMostGroups = 64;
constexpr std::size_t kGroupSlots = 256;  // the table from member to group, a power of 2
constexpr std::int16_t kAlone = -1;
constexpr std::uint16_t kNoSlot = UINT16_MAX;  // a point answered alone

struct Block {
    double x[kSetBlock], y[kSetBlock];
    // Each group's points side by side, each run padded to the lanes:
    // their cells, then in the same place their offsets.  The first group
    // is the member the finer cells give first, its run at 0.
    double u[kSetBlock + kMostGroups * kMostLanes], v[kSetBlock + kMostGroups * kMostLanes];
    std::int32_t member[kSetBlock];
    double shift[kSetBlock];
    std::uint16_t slot[kSetBlock];   // where the point's cell is in u and v, or kNoSlot
    std::int16_t group[kSetBlock];   // for the points not in the first group
    std::uint16_t later[kSetBlock];  // those points
};

// The groups after the first, by member: a new one where there is room,
// else kAlone.
struct Groups {
    std::int32_t key[kGroupSlots];
    std::int16_t value[kGroupSlots];
    std::int32_t members[kMostGroups];
    std::uint32_t count[kMostGroups], start[kMostGroups], padded[kMostGroups];
    int n;

    void clear()
    {
        std::memset(key, 0xff, sizeof key);
        n = 1;
    }
    std::int16_t of(std::int32_t k)
    {
        // The product's low 32 bits' top 8, in 64 bits: no wrap-around.
        const std::uint64_t mixed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(k)) * 2654435761u;
        for (std::size_t h = static_cast<std::size_t>((mixed & 0xffffffffu) >> 24);; h = (h + 1) & (kGroupSlots - 1)) {
            if (key[h] == k)
                return value[h];
            if (key[h] >= 0)
                continue;
            if (n == kMostGroups)
                return kAlone;
            key[h] = k;
            value[h] = static_cast<std::int16_t>(n);
            members[n] = k;
            count[n] = 0;
            return static_cast<std::int16_t>(n++);
        }
    }
};

std::uint32_t roundUp(std::uint32_t n, std::size_t lanes)
{
    return static_cast<std::uint32_t>((n + lanes - 1) / lanes * lanes);
}

// The lanes past a run's points take its first, and are dropped.
void pad(Block *k, std::uint32_t start, std::uint32_t count, std::uint32_t padded)
{
    for (std::uint32_t p = start + count; p < start + padded; ++p) {
        k->u[p] = k->u[start];
        k->v[p] = k->v[start];
    }
}

void lookupBlock(const SetCall &c, std::size_t b, std::size_t m, Block *k, Groups *groups)
{
    const GridSet &set = *c.set;
    const double sign = c.direction == DRAVIN_TO_MAS ? 1.0 : -1.0;
    if (c.xStride == 8 && c.yStride == 8) {
        std::memcpy(k->x, c.x + b * 8, m * sizeof(double));
        std::memcpy(k->y, c.y + b * 8, m * sizeof(double));
    } else {
        for (std::size_t j = 0; j < m; ++j) {
            k->x[j] = readAt(c.x, c.xStride, b + j);
            k->y[j] = readAt(c.y, c.yStride, b + j);
        }
    }
    // The points of the first member the cells give go straight to their
    // run; the rest wait.
    // The cells first, so that their loads overlap.
    for (std::size_t j = 0; j < m; ++j) {
        k->member[j] = fineMember(set, k->x[j], k->y[j]);
        k->shift[j] = 0.0;
    }
    std::int32_t first = -1;
    const SetMember *firstMember = nullptr;
    std::uint32_t inFirst = 0, waiting = 0;
    for (std::size_t j = 0; j < m; ++j) {
        const double x = k->x[j], y = k->y[j];
        const std::int32_t member = k->member[j];
        if (member == -1) {
            k->slot[j] = kNoSlot;
        } else if (member == first || (first < 0 && member >= 0)) {
            if (first < 0) {
                first = member;
                firstMember = &set.members[member];
            }
            const GeoPoint cell = memberCell(*firstMember, x, y);
            k->u[inFirst] = cell.x;
            k->v[inFirst] = cell.y;
            k->slot[j] = static_cast<std::uint16_t>(inFirst++);
        } else {
            k->later[waiting++] = static_cast<std::uint16_t>(j);
        }
    }
    const std::size_t lanes = kernelLanes(c.kernel);
    groups->clear();
    groups->members[0] = first;
    groups->start[0] = 0;
    groups->count[0] = inFirst;
    groups->padded[0] = roundUp(inFirst, lanes);
    for (std::uint32_t w = 0; w < waiting; ++w) {
        const std::size_t j = k->later[w];
        if (k->member[j] == kAskBuckets)
            k->member[j] = memberAt(set, k->x[j], k->y[j], &k->shift[j]);
        const std::int32_t member = k->member[j];
        // A point of the first member the buckets answer goes in a group
        // of its own, the first's run being laid out already.
        const std::int16_t g = member < 0 ? kAlone : groups->of(member);
        k->group[j] = g;
        k->slot[j] = g < 0 ? kNoSlot : static_cast<std::uint16_t>(groups->count[g]++);
    }
    std::uint32_t at = groups->padded[0];
    for (int g = 1; g < groups->n; ++g) {
        groups->start[g] = at;
        groups->padded[g] = roundUp(groups->count[g], lanes);
        at += groups->padded[g];
    }
    for (std::uint32_t w = 0; w < waiting; ++w) {
        const std::size_t j = k->later[w];
        if (k->slot[j] == kNoSlot)
            continue;
        const std::int32_t member = k->member[j];
        const std::uint32_t p = groups->start[k->group[j]] + k->slot[j];
        const GeoPoint cell = memberCell(set.members[member], k->x[j] + k->shift[j], k->y[j]);
        k->u[p] = cell.x;
        k->v[p] = cell.y;
        k->slot[j] = static_cast<std::uint16_t>(p);
    }
    for (int g = 0; g < groups->n; ++g) {
        if (groups->count[g] == 0)
            continue;
        const std::uint32_t s = groups->start[g];
        pad(k, s, groups->count[g], groups->padded[g]);
        lookupOffsets(set.members[groups->members[g]].grid, c.kernel, k->u + s, k->v + s, groups->padded[g],
                      k->u + s, k->v + s);
    }
    for (std::size_t j = 0; j < m; ++j) {
        const std::int32_t member = k->member[j];
        if (k->slot[j] != kNoSlot)
            put(c, b + j,
                memberAnswer(set.members[member], k->shift[j], k->y[j], k->x[j], sign,
                             GeoPoint{k->u[k->slot[j]], k->v[k->slot[j]]}));
        else
            put(c, b + j, setLookupIn(set, member, k->shift[j], k->y[j], k->x[j], sign));
    }
}

// The points one at a time, each block's inputs read first: the exact
// inverse, and the browser's lookups.
void pointBlock(const SetCall &c, std::size_t b, std::size_t m, Block *k)
{
    for (std::size_t j = 0; j < m; ++j) {
        k->x[j] = readAt(c.x, c.xStride, b + j);
        k->y[j] = readAt(c.y, c.yStride, b + j);
    }
    const double sign = c.direction == DRAVIN_TO_MAS ? 1.0 : -1.0;
    for (std::size_t j = 0; j < m; ++j) {
        if (c.direction == DRAVIN_TO_GPS_EXACT) {
            put(c, b + j, setToGpsExact(*c.set, k->y[j], k->x[j]));
            continue;
        }
        double shift = 0.0;
        const std::int32_t member = memberAt(*c.set, k->x[j], k->y[j], &shift);
        put(c, b + j, setLookupIn(*c.set, member, shift, k->y[j], k->x[j], sign));
    }
}

// The browser's module gathers no points: its lanes run only the defined
// area's calls (kernel_wasm.cpp), and the gathering would only add to its
// size.
#if defined(__wasm__)
constexpr bool kGather = false;
#else
constexpr bool kGather = true;
#endif

}  // namespace

void convertOnSet(const SetCall &c, std::size_t first, std::size_t count)
{
    Block block;
    Groups groups;
    for (std::size_t b = first; b < first + count; b += kSetBlock) {
        const std::size_t m = first + count - b < kSetBlock ? first + count - b : kSetBlock;
        if (kGather && c.direction != DRAVIN_TO_GPS_EXACT)
            lookupBlock(c, b, m, &block, &groups);
        else
            pointBlock(c, b, m, &block);
    }
}

void containsOnSet(const GridSet &set, const char *x, std::ptrdiff_t xStride, const char *y, std::ptrdiff_t yStride,
                   unsigned char *inside, std::ptrdiff_t insideStride, std::size_t first, std::size_t count)
{
    for (std::size_t i = first; i < first + count; ++i) {
        double shift;
        inside[static_cast<std::ptrdiff_t>(i) * insideStride] =
            memberAt(set, readAt(x, xStride, i), readAt(y, yStride, i), &shift) >= 0 ? 1 : 0;
    }
}

}  // namespace dravin::grid_api
