#include "grid_set.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "grid_allocation.h"
#include "grid_file.h"
#include "interpolation.h"

namespace dravin {
namespace {

// ---- reading -------------------------------------------------------------

// The set's bytes: the 128 already read, then the source.
struct PrefixedSource {
    const unsigned char *prefix;
    std::size_t left;
    const GridSource *rest;
};

std::size_t readPrefixed(void *context, unsigned char *buffer, std::size_t bytes)
{
    PrefixedSource *p = static_cast<PrefixedSource *>(context);
    std::size_t done = 0;
    if (p->left > 0) {
        done = bytes < p->left ? bytes : p->left;
        std::memcpy(buffer, p->prefix, done);
        p->prefix += done;
        p->left -= done;
    }
    if (done < bytes)
        done += p->rest->read(p->rest->context, buffer + done, bytes - done);
    return done;
}

// One member's bytes, so that its load reads no further.
struct Window {
    const GridSource *whole;
    std::int64_t left;
};

std::size_t readWindow(void *context, unsigned char *buffer, std::size_t bytes)
{
    Window *w = static_cast<Window *>(context);
    const std::size_t n = static_cast<std::int64_t>(bytes) < w->left ? bytes : static_cast<std::size_t>(w->left);
    const std::size_t got = w->whole->read(w->whole->context, buffer, n);
    w->left -= static_cast<std::int64_t>(got);
    return got;
}

constexpr LoadResult kDamaged = {DRAVIN_LOAD_SET_DAMAGED, -1};

// ---- buckets -------------------------------------------------------------

// About four buckets a member, and no more entries than this in all, so
// that members that overlap widely get fewer, larger buckets.
constexpr std::int64_t kMostBuckets = std::int64_t{1} << 20;
constexpr std::int64_t kMostEntries = std::int64_t{1} << 22;

struct Span {
    std::int32_t c0, c1, r0, r1;
};

std::int32_t clampIndex(double v, std::int32_t n)
{
    if (!(v >= 0))
        return 0;
    return v >= n - 1 ? n - 1 : static_cast<std::int32_t>(v);
}

bool inBox(const GridSet &s, double x, double y)
{
    return x >= s.west && x <= s.west + s.width * s.columns && y >= s.south && y <= s.south + s.height * s.rows;
}

std::size_t bucketOf(const GridSet &s, double x, double y)
{
    const std::int32_t c = clampIndex(std::floor((x - s.west) / s.width), s.columns);
    const std::int32_t r = clampIndex(std::floor((y - s.south) / s.height), s.rows);
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(s.columns) + static_cast<std::size_t>(c);
}

Span spanOf(const GridSet &s, const SetEntry &e)
{
    Span sp;
    sp.c0 = clampIndex(std::floor((e.west - e.lonHold - s.west) / s.width), s.columns);
    sp.c1 = clampIndex(std::floor((e.east + e.lonHold - s.west) / s.width), s.columns);
    sp.r0 = clampIndex(std::floor((e.south - e.latHold - s.south) / s.height), s.rows);
    sp.r1 = clampIndex(std::floor((e.north + e.latHold - s.south) / s.height), s.rows);
    return sp;
}

bool buildBuckets(GridSet *s)
{
    double w = INFINITY, south = INFINITY, e = -INFINITY, n = -INFINITY;
    for (std::int32_t k = 0; k < s->count; ++k) {
        const SetEntry &m = s->members[k].entry;
        w = std::fmin(w, m.west - m.lonHold);
        south = std::fmin(south, m.south - m.latHold);
        e = std::fmax(e, m.east + m.lonHold);
        n = std::fmax(n, m.north + m.latHold);
    }
    const double spanX = e - w, spanY = n - south;
    s->west = w;
    s->south = south;
    std::int64_t entries = 0;
    for (std::int64_t buckets = std::min<std::int64_t>(4 * std::int64_t{s->count} + 4, kMostBuckets);;
         buckets = buckets / 2 + 1) {
        const double columns = std::fmin(std::fmax(std::sqrt(static_cast<double>(buckets) * spanX / spanY), 1.0),
                                         static_cast<double>(buckets));
        s->columns = static_cast<std::int32_t>(columns);
        s->rows = static_cast<std::int32_t>(std::max<std::int64_t>(1, buckets / s->columns));
        s->width = spanX / s->columns;
        s->height = spanY / s->rows;
        entries = 0;
        for (std::int32_t k = 0; k < s->count; ++k) {
            const Span sp = spanOf(*s, s->members[k].entry);
            entries += std::int64_t{sp.c1 - sp.c0 + 1} * (sp.r1 - sp.r0 + 1);
        }
        if (entries <= kMostEntries || buckets <= 1)
            break;
    }
    const std::size_t cells = static_cast<std::size_t>(s->columns) * static_cast<std::size_t>(s->rows);
    s->starts = static_cast<std::uint32_t *>(allocateGridArray((cells + 1) * sizeof(std::uint32_t)));
    s->entries = static_cast<std::uint32_t *>(
        allocateGridArray(static_cast<std::size_t>(entries > 0 ? entries : 1) * sizeof(std::uint32_t)));
    if (s->starts == nullptr || s->entries == nullptr)
        return false;
    std::memset(s->starts, 0, (cells + 1) * sizeof(std::uint32_t));
    for (std::int32_t k = 0; k < s->count; ++k) {
        const Span sp = spanOf(*s, s->members[k].entry);
        for (std::int32_t r = sp.r0; r <= sp.r1; ++r)
            for (std::int32_t c = sp.c0; c <= sp.c1; ++c)
                ++s->starts[static_cast<std::size_t>(r) * s->columns + c + 1];
    }
    for (std::size_t b = 0; b < cells; ++b)
        s->starts[b + 1] += s->starts[b];
    // Filled in member order, so that each bucket lists its members in
    // ascending order; the fill moves each start on by its count, and the
    // starts are then moved back.
    for (std::int32_t k = 0; k < s->count; ++k) {
        const Span sp = spanOf(*s, s->members[k].entry);
        for (std::int32_t r = sp.r0; r <= sp.r1; ++r)
            for (std::int32_t c = sp.c0; c <= sp.c1; ++c)
                s->entries[s->starts[static_cast<std::size_t>(r) * s->columns + c]++] = static_cast<std::uint32_t>(k);
    }
    for (std::size_t b = cells; b > 0; --b)
        s->starts[b] = s->starts[b - 1];
    s->starts[0] = 0;
    return true;
}

// ---- the finer cells -----------------------------------------------------

// Cells about a quarter of the smallest held area on each side, at most
// this many (128 KiB, to stay in the caches), and no more than this many
// member spans over them in all.  A set of more members than a cell can
// name has none.
constexpr std::int64_t kMostFineCells = std::int64_t{1} << 16;
constexpr std::int64_t kMostFineSpans = std::int64_t{1} << 24;

// Cells c0 .. c1 over [low, high] on an axis of n cells from `from`, each
// `per` a degree, each widened by the margin: every cell a point in
// [low, high] can be put in.
void cellsOver(double low, double high, double from, double per, std::int32_t n, std::int32_t *c0, std::int32_t *c1)
{
    *c0 = clampIndex(std::floor((low - from) * per) - 1, n);
    *c1 = clampIndex(std::floor((high - from) * per) + 1, n);
}

// A finer cell widened by the margins: a point may be put in a cell it
// lies this close to (the cell's arithmetic errs far less), and holdsAt's
// sums err far less than this, so a cell is held whole, or not at all, only
// with them.
struct CellBox {
    double x0, x1, y0, y1;
};

struct CellSizes {
    double cellX, cellY, marginX, marginY;
};

CellSizes cellSizes(const GridSet &s)
{
    const double spanX = s.width * s.columns, spanY = s.height * s.rows;
    return CellSizes{spanX / s.fineColumns, spanY / s.fineRows, 1e-9 * (std::fabs(s.west) + spanX + 1.0),
                     1e-9 * (std::fabs(s.south) + spanY + 1.0)};
}

CellBox cellBox(const GridSet &s, const CellSizes &z, std::int32_t c, std::int32_t r)
{
    return CellBox{s.west + c * z.cellX - z.marginX, s.west + (c + 1) * z.cellX + z.marginX,
                   s.south + r * z.cellY - z.marginY, s.south + (r + 1) * z.cellY + z.marginY};
}

// Whether member e's held area reaches the box, and whether it holds all
// of it.
bool reaches(const SetEntry &e, const CellBox &b)
{
    return !(e.east + e.lonHold < b.x0 || e.west - e.lonHold > b.x1 || e.north + e.latHold < b.y0 ||
             e.south - e.latHold > b.y1);
}

bool holdsWhole(const SetEntry &e, const CellBox &b)
{
    return e.west - e.lonHold <= b.x0 && e.east + e.lonHold >= b.x1 && e.south - e.latHold <= b.y0 &&
           e.north + e.latHold >= b.y1;
}

// Fills set->fine, or leaves it null; false only when its room cannot be
// had.
bool buildFineCells(GridSet *s)
{
    const double spanX = s->width * s->columns, spanY = s->height * s->rows;
    if (!(spanX < 359.0) || !(spanX > 0.0 && spanY > 0.0) || s->count > INT16_MAX)
        return true;
    double smallX = spanX, smallY = spanY;
    for (std::int32_t k = 0; k < s->count; ++k) {
        const SetEntry &e = s->members[k].entry;
        smallX = std::fmin(smallX, e.east - e.west + 2 * e.lonHold);
        smallY = std::fmin(smallY, e.north - e.south + 2 * e.latHold);
    }
    double columns = std::fmin(std::ceil(4 * spanX / smallX), static_cast<double>(kMostFineCells));
    double rows = std::fmin(std::ceil(4 * spanY / smallY), static_cast<double>(kMostFineCells));
    if (columns * rows > static_cast<double>(kMostFineCells)) {
        const double by = std::sqrt(columns * rows / static_cast<double>(kMostFineCells));
        columns = std::fmax(1.0, std::floor(columns / by));
        rows = std::fmax(1.0, std::floor(rows / by));
    }
    s->fineColumns = static_cast<std::int32_t>(columns);
    s->fineRows = static_cast<std::int32_t>(rows);
    s->perColumn = s->fineColumns / spanX;
    s->perRow = s->fineRows / spanY;
    std::int64_t spans = 0;
    for (std::int32_t k = 0; k < s->count; ++k) {
        const SetEntry &e = s->members[k].entry;
        std::int32_t c0, c1, r0, r1;
        cellsOver(e.west - e.lonHold, e.east + e.lonHold, s->west, s->perColumn, s->fineColumns, &c0, &c1);
        cellsOver(e.south - e.latHold, e.north + e.latHold, s->south, s->perRow, s->fineRows, &r0, &r1);
        spans += std::int64_t{c1 - c0 + 1} * (r1 - r0 + 1);
    }
    if (spans > kMostFineSpans) {
        s->fineColumns = s->fineRows = 0;
        return true;
    }
    const std::size_t cells = static_cast<std::size_t>(s->fineColumns) * static_cast<std::size_t>(s->fineRows);
    s->fine = static_cast<std::int16_t *>(allocateGridArray(cells * sizeof(std::int16_t)));
    if (s->fine == nullptr)
        return false;
    std::fill(s->fine, s->fine + cells, std::int16_t{-1});
    const CellSizes z = cellSizes(*s);
    // The rule cell by cell, members in ascending order as memberAt walks
    // them: a member whose parent answers the whole cell so far takes it
    // where it holds all of it, and makes it mixed where it holds part.
    for (std::int32_t k = 0; k < s->count; ++k) {
        const SetEntry &e = s->members[k].entry;
        std::int32_t c0, c1, r0, r1;
        cellsOver(e.west - e.lonHold, e.east + e.lonHold, s->west, s->perColumn, s->fineColumns, &c0, &c1);
        cellsOver(e.south - e.latHold, e.north + e.latHold, s->south, s->perRow, s->fineRows, &r0, &r1);
        for (std::int32_t r = r0; r <= r1; ++r)
            for (std::int32_t c = c0; c <= c1; ++c) {
                std::int16_t &cell = s->fine[static_cast<std::size_t>(r) * s->fineColumns + c];
                if (cell != e.parent)
                    continue;
                const CellBox b = cellBox(*s, z, c, r);
                if (reaches(e, b))
                    cell = holdsWhole(e, b) ? static_cast<std::int16_t>(k) : kAskBuckets;
            }
    }
    return true;
}

// The lists of the cells an edge crosses.  At most this many entries in
// all before they are shared, and no more lists than the cells' values can
// name; past either, the cells ask the buckets, as without lists.
constexpr std::int64_t kMostListEntries = std::int64_t{1} << 22;
constexpr std::int64_t kMostLists = INT16_MAX + kFirstList;

// Temporary arrays, released together.
struct ListWork {
    std::int32_t *ordinal = nullptr;  // each cell's place among the crossed ones, or -1
    std::uint32_t *starts = nullptr;  // their members, counted then filled
    std::int32_t *members = nullptr;
    std::int32_t *table = nullptr;      // the lists made, by hash
    std::int32_t *listAt = nullptr;     // each crossed cell's list
    std::int32_t *firstCell = nullptr;  // each list's first cell
    ~ListWork()
    {
        std::free(ordinal);
        std::free(starts);
        std::free(members);
        std::free(table);
        std::free(listAt);
        std::free(firstCell);
    }
};

// Fills the lists of the cells an edge crosses, where there are finer
// cells; false only when the room for the lists cannot be had.  Every
// member whose held area reaches a cell is in its list, so a point of the
// cell held by a member is held by one of the list's.
bool buildCellLists(GridSet *s)
{
    if (s->fine == nullptr)
        return true;
    const std::size_t cells = static_cast<std::size_t>(s->fineColumns) * static_cast<std::size_t>(s->fineRows);
    ListWork w;
    w.ordinal = static_cast<std::int32_t *>(allocateGridArray(cells * sizeof(std::int32_t)));
    if (w.ordinal == nullptr)
        return false;
    std::size_t crossed = 0;
    for (std::size_t c = 0; c < cells; ++c)
        w.ordinal[c] = s->fine[c] == kAskBuckets ? static_cast<std::int32_t>(crossed++) : -1;
    if (crossed == 0)
        return true;
    const CellSizes z = cellSizes(*s);
    std::size_t slots = 1;
    while (slots < 2 * crossed)
        slots *= 2;
    w.starts = static_cast<std::uint32_t *>(allocateGridArray((crossed + 1) * sizeof(std::uint32_t)));
    w.table = static_cast<std::int32_t *>(allocateGridArray(slots * sizeof(std::int32_t)));
    w.listAt = static_cast<std::int32_t *>(allocateGridArray(crossed * sizeof(std::int32_t)));
    w.firstCell = static_cast<std::int32_t *>(allocateGridArray(crossed * sizeof(std::int32_t)));
    if (w.starts == nullptr || w.table == nullptr || w.listAt == nullptr || w.firstCell == nullptr)
        return false;
    std::memset(w.starts, 0, (crossed + 1) * sizeof(std::uint32_t));
    // The members of each crossed cell, counted, then filled in ascending
    // order.
    std::int64_t entries = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t k = 0; k < s->count; ++k) {
            const SetEntry &e = s->members[k].entry;
            std::int32_t c0, c1, r0, r1;
            cellsOver(e.west - e.lonHold, e.east + e.lonHold, s->west, s->perColumn, s->fineColumns, &c0, &c1);
            cellsOver(e.south - e.latHold, e.north + e.latHold, s->south, s->perRow, s->fineRows, &r0, &r1);
            for (std::int32_t r = r0; r <= r1; ++r)
                for (std::int32_t c = c0; c <= c1; ++c) {
                    const std::int32_t o = w.ordinal[static_cast<std::size_t>(r) * s->fineColumns + c];
                    if (o < 0 || !reaches(e, cellBox(*s, z, c, r)))
                        continue;
                    if (pass == 0) {
                        ++w.starts[o + 1];
                        ++entries;
                    } else {
                        w.members[w.starts[o]++] = k;
                    }
                }
        }
        if (pass == 1)
            break;
        if (entries > kMostListEntries)
            return true;
        for (std::size_t o = 0; o < crossed; ++o)
            w.starts[o + 1] += w.starts[o];
        w.members = static_cast<std::int32_t *>(
            allocateGridArray(static_cast<std::size_t>(entries > 0 ? entries : 1) * sizeof(std::int32_t)));
        if (w.members == nullptr)
            return false;
    }
    // The fill moved each start on to the next's.
    for (std::size_t o = crossed; o > 0; --o)
        w.starts[o] = w.starts[o - 1];
    w.starts[0] = 0;
    // One list for all the cells with the same members: the lists made so
    // far by a hash of their members, each cell's found there or added.
    std::memset(w.table, 0xff, slots * sizeof(std::int32_t));
    const auto length = [&](std::size_t o) { return static_cast<std::size_t>(w.starts[o + 1] - w.starts[o]); };
    std::int32_t lists = 0;
    std::int64_t held = 0;
    for (std::size_t o = 0; o < crossed; ++o) {
        // Below 2^32 times 131 plus a member: no wrap-around.
        std::uint64_t h = length(o);
        for (std::uint32_t e = w.starts[o]; e < w.starts[o + 1]; ++e)
            h = (h * 131 + static_cast<std::uint64_t>(w.members[e])) % 4294967291u;
        for (std::size_t at = static_cast<std::size_t>(h) & (slots - 1);; at = (at + 1) & (slots - 1)) {
            const std::int32_t id = w.table[at];
            if (id < 0) {
                w.table[at] = lists;
                w.firstCell[lists] = static_cast<std::int32_t>(o);
                w.listAt[o] = lists++;
                held += static_cast<std::int64_t>(length(o));
                break;
            }
            const std::size_t first = static_cast<std::size_t>(w.firstCell[id]);
            if (length(first) == length(o) &&
                std::memcmp(w.members + w.starts[first], w.members + w.starts[o], length(o) * sizeof(std::int32_t)) == 0) {
                w.listAt[o] = id;
                break;
            }
        }
    }
    if (lists > kMostLists)
        return true;
    s->listStarts =
        static_cast<std::uint32_t *>(allocateGridArray(static_cast<std::size_t>(lists + 1) * sizeof(std::uint32_t)));
    s->listHolds =
        static_cast<SetHold *>(allocateGridArray(static_cast<std::size_t>(held > 0 ? held : 1) * sizeof(SetHold)));
    if (s->listStarts == nullptr || s->listHolds == nullptr)
        return false;
    std::uint32_t at = 0;
    for (std::int32_t id = 0; id < lists; ++id) {
        s->listStarts[id] = at;
        const std::size_t o = static_cast<std::size_t>(w.firstCell[id]);
        for (std::uint32_t e = w.starts[o]; e < w.starts[o + 1]; ++e) {
            const SetEntry &m = s->members[w.members[e]].entry;
            s->listHolds[at++] = SetHold{w.members[e], m.parent, m.west, m.south, m.east, m.north, m.lonHold, m.latHold};
        }
    }
    s->listStarts[lists] = at;
    s->lists = lists;
    for (std::size_t c = 0; c < cells; ++c)
        if (w.ordinal[c] >= 0)
            s->fine[c] = static_cast<std::int16_t>(kFirstList - w.listAt[w.ordinal[c]]);
    return true;
}

// ---- which member --------------------------------------------------------

// PROJ's test of a point against an extent: the latitude within the hold,
// the longitude moved by 360 degrees to the member's side when it lies
// beyond an edge, then within the hold.  Of a member's entry, or of its
// copy in a finer cell's list.
template <class Held>
bool holdsAt(const Held &e, double x, double y, double *shift);

// The walk's step at member k (its entry or its copy): k answers where its
// parent answered so far and it holds the point.
template <class Held>
void consider(const Held &e, std::int32_t parent, std::int32_t k, double x, double y, std::int32_t *found,
              double *shift)
{
    double by;
    if (parent == *found && holdsAt(e, x, y, &by)) {
        *found = k;
        *shift = by;
    }
}

template <class Held>
bool holdsAt(const Held &e, double x, double y, double *shift)
{
    if (!(y + e.latHold >= e.south && y - e.latHold <= e.north))
        return false;
    const double by = x + e.lonHold < e.west ? 360.0 : x - e.lonHold > e.east ? -360.0 : 0.0;
    x += by;
    if (!(x + e.lonHold >= e.west && x - e.lonHold <= e.east))
        return false;
    *shift = by;
    return true;
}

// Whether PROJ's interpolation in the member still takes the point: within
// 1e-4 of a cell beyond its edge nodes.  x is on the member's side.
bool interpolates(const SetEntry &e, double x, double y)
{
    const double ex = e.lonStep * 1e-4, ey = e.latStep * 1e-4;
    return x >= e.west - ex && x <= e.east + ex && y >= e.south - ey && y <= e.north + ey;
}

// A member's grid is in its own cells: S = 1, the unit one spacing, the
// first node at (xMin, yMin).  Its frame must hold every node.
bool takeLattice(SetMember *m)
{
    const SetEntry &e = m->entry;
    const OffsetGrid &g = m->grid;
    const double nx = std::round((e.east - e.west) / e.lonStep), ny = std::round((e.north - e.south) / e.latStep);
    if (g.subdivisions != 1 || !(nx >= 1 && ny >= 1) ||
        std::fabs(e.west + nx * e.lonStep - e.east) > 1e-9 * e.lonStep * nx ||
        std::fabs(e.south + ny * e.latStep - e.north) > 1e-9 * e.latStep * ny)
        return false;
    m->perLon = 1.0 / e.lonStep;
    m->perLat = 1.0 / e.latStep;
    m->u0 = g.xMin;
    m->v0 = g.yMin;
    m->uLast = g.xMin + nx;
    m->vLast = g.yMin + ny;
    const GridRange r = acceptedRange(g);
    return r.xLast >= m->uLast && r.yLast >= m->vLast;
}

double clampTo(double v, double low, double high)
{
    return v < low ? low : v > high ? high : v;
}

// The offset in degrees at (x, y), x on the member's side.
GeoPoint memberOffset(const SetMember &m, double x, double y)
{
    const GeoPoint c = memberCell(m, x, y);
    return memberDegrees(m, interpolateOffset(m.grid, c.y, c.x));
}

}  // namespace

LoadResult loadGridSet(const GridSource &source, const unsigned char *prefix, GridSet *set)
{
    *set = GridSet{};
    PrefixedSource p = {prefix, static_cast<std::size_t>(kHeaderSize), &source};
    const GridSource whole = {readPrefixed, &p, source.size};
    unsigned char head[kSetHeaderSize];
    if (whole.read(whole.context, head, kSetHeaderSize) != kSetHeaderSize)
        return kDamaged;
    std::int32_t count = 0;
    if (decodeSetHeader(head, &count) != DRAVIN_LOAD_OK || setMembersStart(count) > source.size)
        return kDamaged;

    // The whole directory is read and checked before the members' room is
    // taken; its size is bounded by the file's.
    const std::size_t directoryBytes = static_cast<std::size_t>(count) * kSetEntrySize;
    unsigned char *directory = static_cast<unsigned char *>(allocateGridArray(directoryBytes));
    if (directory == nullptr)
        return LoadResult{DRAVIN_LOAD_OUT_OF_MEMORY, -1};
    const bool read = whole.read(whole.context, directory, directoryBytes) == directoryBytes;
    SetMember *members = read ? static_cast<SetMember *>(allocateGridArray(sizeof(SetMember) * count)) : nullptr;
    if (members == nullptr) {
        std::free(directory);
        return read ? LoadResult{DRAVIN_LOAD_OUT_OF_MEMORY, -1} : kDamaged;
    }
    std::int64_t at = setMembersStart(count);
    bool valid = true;
    for (std::int32_t k = 0; k < count; ++k) {
        new (&members[k]) SetMember{};
        members[k].entry = decodeSetEntry(directory + static_cast<std::size_t>(k) * kSetEntrySize);
        valid = valid && setEntryValid(members[k].entry, k, at, source.size);
        if (valid)
            at += members[k].entry.length;
    }
    std::free(directory);
    set->members = members;
    set->count = count;
    if (!valid) {
        releaseGridSet(set);
        return kDamaged;
    }

    for (std::int32_t k = 0; k < count; ++k) {
        SetMember &m = members[k];
        Window w = {&whole, m.entry.length};
        const GridSource one = {readWindow, &w, m.entry.length};
        unsigned char header[kHeaderSize];
        LoadResult r = loadGrid(one, &m.grid, header);
        if (k == 0 && succeeded(r))
            set->named = decodeSetSystems(header, &set->systems);
        // A member's length is its header and records, exactly, and its
        // frame holds every node of its lattice.
        if (succeeded(r) && (w.left != 0 || !takeLattice(&m)))
            r = kDamaged;
        if (!succeeded(r)) {
            releaseGridSet(set);
            return r;
        }
    }
    if (!buildBuckets(set) || !buildFineCells(set) || !buildCellLists(set)) {
        releaseGridSet(set);
        return LoadResult{DRAVIN_LOAD_OUT_OF_MEMORY, -1};
    }
    return kLoaded;
}

LoadResult loadGridOrSet(const GridSource &source, OffsetGrid *grid, unsigned char *header, GridSet *set,
                         bool *isSet)
{
    *grid = OffsetGrid{};
    *set = GridSet{};
    unsigned char local[kHeaderSize];
    unsigned char *bytes = header != nullptr ? header : local;
    *isSet = false;
    if (source.read(source.context, bytes, kHeaderSize) != kHeaderSize)
        return LoadResult{DRAVIN_LOAD_HEADER_TRUNCATED, -1};
    if (!hasSetMark(bytes))
        return loadGridFromHeader(source, bytes, grid);
    *isSet = true;
    return loadGridSet(source, bytes, set);
}

LoadResult loadGridOrSetFromFile(const char *path, OffsetGrid *grid, unsigned char *header, GridSet *set,
                                 bool *isSet)
{
    *grid = OffsetGrid{};
    *set = GridSet{};
    *isSet = false;
    return loadThroughFile(path,
                           [&](const GridSource &source) { return loadGridOrSet(source, grid, header, set, isSet); });
}

void releaseGridSet(GridSet *set)
{
    for (std::int32_t k = 0; k < set->count; ++k)
        releaseGrid(&set->members[k].grid);
    std::free(set->members);
    std::free(set->starts);
    std::free(set->entries);
    std::free(set->fine);
    std::free(set->listStarts);
    std::free(set->listHolds);
    *set = GridSet{};
}

GeoPoint memberNodeOffset(const SetMember &m, long long column, long long row)
{
    // The node is the sample row * rowStride + column, its offset in
    // spacings (grid units of them).
    const GeoPoint o = m.grid.offsets[row * m.grid.rowStride + column];
    return GeoPoint{o.x / kUnitsPerDegreeF64 * m.entry.lonStep, o.y / kUnitsPerDegreeF64 * m.entry.latStep};
}

namespace {

std::int32_t memberByBuckets(const GridSet &s, double x, double y, double *shift)
{
    if (s.count == 0 || std::isnan(x) || std::isnan(y))
        return -1;
    // The buckets of x and of x moved by 360 degrees either way, where
    // they lie in the box, walked together in ascending member order.
    const std::uint32_t *at[3], *end[3];
    int lists = 0;
    for (const double turn : {0.0, 360.0, -360.0}) {
        if (!inBox(s, x + turn, y))
            continue;
        const std::size_t b = bucketOf(s, x + turn, y);
        at[lists] = s.entries + s.starts[b];
        end[lists] = s.entries + s.starts[b + 1];
        ++lists;
    }
    // The first top-level member that holds the point, then the first of
    // its children, and so on: children come after their parents.
    std::int32_t found = -1;
    const auto step = [&](std::uint32_t k) {
        const SetEntry &e = s.members[k].entry;
        consider(e, e.parent, static_cast<std::int32_t>(k), x, y, &found, shift);
    };
    if (lists == 1) {
        for (const std::uint32_t *p = at[0]; p != end[0]; ++p)
            step(*p);
        return found;
    }
    std::uint32_t last = UINT32_MAX;
    for (;;) {
        int next = -1;
        for (int i = 0; i < lists; ++i)
            if (at[i] != end[i] && (next < 0 || *at[i] < *at[next]))
                next = i;
        if (next < 0)
            break;
        const std::uint32_t k = *at[next]++;
        if (k != last)
            step(k);
        last = k;
    }
    return found;
}

}  // namespace

std::int32_t memberAt(const GridSet &s, double x, double y, double *shift)
{
    const std::int32_t k = fineMember(s, x, y);
    *shift = 0.0;
    if (k >= -1)
        return k;
    if (k <= kFirstList) {
        // The first top-level member that holds the point, then the first
        // of its children, as the buckets' walk takes them.
        const std::uint32_t list = static_cast<std::uint32_t>(kFirstList - k);
        std::int32_t found = -1;
        for (std::uint32_t p = s.listStarts[list]; p < s.listStarts[list + 1]; ++p) {
            const SetHold &h = s.listHolds[p];
            consider(h, h.parent, h.member, x, y, &found, shift);
        }
        return found;
    }
    return memberByBuckets(s, x, y, shift);
}

AreaPoint setLookupIn(const GridSet &s, std::int32_t k, double shift, double y, double x, double sign)
{
    if (k < 0)
        return passedThrough(y, x);
    const SetMember &m = s.members[k];
    const GeoPoint c = memberCell(m, x + shift, y);
    return memberAnswer(m, shift, y, x, sign, interpolateOffset(m.grid, c.y, c.x));
}

void prefetchCell(const SetMember &m, double x, double y)
{
    const SetEntry &e = m.entry;
    const double u = clampTo((x - e.west) * m.perLon, 0.0, m.uLast - m.u0);
    const double v = clampTo((y - e.south) * m.perLat, 0.0, m.vLast - m.v0);
    const std::int64_t i = static_cast<std::int64_t>(v) * m.grid.rowStride + static_cast<std::int64_t>(u);
#if defined(__GNUC__)
    __builtin_prefetch(m.grid.offsets + i);
    __builtin_prefetch(m.grid.offsets + i + m.grid.rowStride);
    __builtin_prefetch(m.grid.positions + i);
    __builtin_prefetch(m.grid.positions + i + m.grid.rowStride);
#else
    (void)i;
#endif
}

AreaPoint setToMas(const GridSet &s, double y, double x)
{
    double shift = 0.0;
    const std::int32_t k = memberAt(s, x, y, &shift);
    return setLookupIn(s, k, shift, y, x, 1.0);
}

AreaPoint setToGps(const GridSet &s, double y, double x)
{
    double shift = 0.0;
    const std::int32_t k = memberAt(s, x, y, &shift);
    return setLookupIn(s, k, shift, y, x, -1.0);
}

AreaPoint setToGpsExact(const GridSet &s, double y, double x)
{
    double shift = 0.0;
    std::int32_t k = memberAt(s, x, y, &shift);
    if (k < 0)
        return passedThrough(y, x);
    // Everything on the first member's side of the antimeridian.
    const double masX = x + shift;
    GeoPoint d = memberOffset(s.members[k], masX, y);
    GeoPoint t = {masX - d.x, y - d.y};
    bool settled = false;
    for (int step = 0; step < kExactInverseMaxSteps && !settled; ++step) {
        if (!interpolates(s.members[k].entry, t.x, t.y)) {
            // The iterate has left the member: on in the member that
            // answers it, or, with none other, the point reached stands.
            double by = 0.0;
            const std::int32_t next = memberAt(s, t.x, t.y, &by);
            if (next < 0 || next == k || by != 0.0) {
                settled = true;
                break;
            }
            k = next;
            continue;
        }
        d = memberOffset(s.members[k], t.x, t.y);
        const double dx = t.x + d.x - masX, dy = t.y + d.y - y;
        t.x -= dx;
        t.y -= dy;
        settled = std::fabs(dx) <= kExactInverseTolerance && std::fabs(dy) <= kExactInverseTolerance;
    }
    if (!settled)
        return AreaPoint{GeoPoint{t.x - shift, t.y}, PointOutcome::notConverged, InverseOutcome::didNotSettle};
    return convertedBack(t, shift);
}

}  // namespace dravin
