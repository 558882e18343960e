// A loaded grid set (grid_set_format.h): its members, each a loaded grid,
// the buckets that find the members a point may lie in, and the three
// conversions on it.  The grid API opens sets through loadGridOrSet;
// LoadFile refuses them (grid_loader.h).
#ifndef DRAVIN_GRID_SET_H
#define DRAVIN_GRID_SET_H

#include <cstdint>

#include "defined_area.h"
#include "grid_loader.h"
#include "grid_set_format.h"
#include "offset_grid.h"

namespace dravin {

struct SetMember {
    SetEntry entry;   // the directory's entry: extent, holds, spacing
    OffsetGrid grid;  // in the member's cells (grid_set_format.h)
    double u0, v0;        // the south-west node in those cells
    double uLast, vLast;  // the north-east node
    double perLon, perLat;  // cells a degree
};

// What holdsAt tests of a member, for the walks of the finer cells' lists.
struct SetHold {
    std::int32_t member, parent;
    double west, south, east, north;
    double lonHold, latHold;
};

// A plain record: zero-initialised it is the empty set.
struct GridSet {
    std::int32_t count;
    SetMember *members;
    // Buckets over the box around every held area: per bucket, in
    // ascending order, the members whose held area reaches it.
    double west, south, width, height;
    std::int32_t columns, rows;
    std::uint32_t *starts;   // columns * rows + 1 entries
    std::uint32_t *entries;
    // The two systems, as the first member's header names them
    // (grid_set_format.h); named false where it names none.
    bool named;
    GridTag systems;
    // Finer cells over the same box, each holding the member that answers
    // every point of it (-1: none) where that is one member and no point
    // is moved by 360 degrees, else kAskBuckets; none (null, no columns)
    // where the box spans 359 degrees or more, the members are more than a
    // cell can name, or the cells would take too long to fill.
    double perColumn, perRow;  // cells a degree
    std::int32_t fineColumns, fineRows;
    std::int16_t *fine;
    // Where an edge crosses a cell, the members whose held areas reach
    // it, in ascending order: the only ones a walk there need test.  Such
    // a cell holds kFirstList - i for list i, where it has one (cells with
    // the same members share one), else kAskBuckets.
    std::int32_t lists;
    std::uint32_t *listStarts;  // lists + 1 entries
    SetHold *listHolds;
};

constexpr std::int16_t kAskBuckets = -2;
constexpr std::int16_t kFirstList = -3;

// The set whose first 128 bytes (prefix, already read from source, which
// is positioned after them) open with the set's mark.  On failure the set
// is left empty; a member's fault is its own code (with its record).
LoadResult loadGridSet(const GridSource &source, const unsigned char *prefix, GridSet *set);

// A grid or a set from one source: *isSet tells which was loaded; header,
// for a single grid, receives its 128 bytes as loadGrid gives them.
LoadResult loadGridOrSet(const GridSource &source, OffsetGrid *grid, unsigned char *header, GridSet *set,
                         bool *isSet);
LoadResult loadGridOrSetFromFile(const char *path, OffsetGrid *grid, unsigned char *header, GridSet *set,
                                 bool *isSet);
LoadResult loadGridOrSetFromMemory(const void *bytes, std::size_t size, OffsetGrid *grid,
                                   unsigned char *header, GridSet *set, bool *isSet);

void releaseGridSet(GridSet *set);

// A member's lattice: its nodes on each axis, and node (column from the
// west, row from the south)'s stored offset in degrees.
inline long long memberColumns(const SetMember &m)
{
    return static_cast<long long>(m.uLast - m.u0) + 1;
}
inline long long memberRows(const SetMember &m)
{
    return static_cast<long long>(m.vLast - m.v0) + 1;
}
GeoPoint memberNodeOffset(const SetMember &m, long long column, long long row);

// The member that answers the point, -1 for none; *shift is what moves x
// to the longitude that member holds it at: 0, 360 or -360.
std::int32_t memberAt(const GridSet &set, double x, double y, double *shift);

// The member the finer cells give a point, with no shift, or a value
// below -1 (then memberAt walks the cell's list, or asks the buckets).  In the cells, which span less than
// 359 degrees, x is never moved; a NaN is in none; u and v are not
// negative, so their floors are their truncations.
inline std::int32_t fineMember(const GridSet &s, double x, double y)
{
    const double u = (x - s.west) * s.perColumn, v = (y - s.south) * s.perRow;
    if (!(u >= 0.0 && u < s.fineColumns && v >= 0.0 && v < s.fineRows))
        return kAskBuckets;
    return s.fine[static_cast<std::size_t>(v) * static_cast<std::size_t>(s.fineColumns) + static_cast<std::size_t>(u)];
}

// GPS to Mas: the answering member's getMas bits (at the wrapped
// longitude, moved back by the same 360 degrees); outside, the point
// unchanged.
AreaPoint setToMas(const GridSet &set, double y, double x);
// Mas to GPS by one lookup in the member that holds the Mas point.
AreaPoint setToGps(const GridSet &set, double y, double x);

// The two above once memberAt has given k and shift: the offset added
// (sign 1) or subtracted (sign -1); k < 0 passes the point through.
AreaPoint setLookupIn(const GridSet &set, std::int32_t k, double shift, double y, double x, double sign);

// Where (x, y) lies in member m's cells, x on the member's side: a point
// within the hold beyond an edge node is taken on it, as PROJ does.
inline GeoPoint memberCell(const SetMember &m, double x, double y)
{
    const auto clamp = [](double v, double low, double high) { return v < low ? low : v > high ? high : v; };
    return GeoPoint{clamp(m.u0 + (x - m.entry.west) * m.perLon, m.u0, m.uLast),
                    clamp(m.v0 + (y - m.entry.south) * m.perLat, m.v0, m.vLast)};
}

// An offset in member m's cells (interpolateOffset at memberCell) in
// degrees.
inline GeoPoint memberDegrees(const SetMember &m, GeoPoint d)
{
    return GeoPoint{d.x * m.entry.lonStep, d.y * m.entry.latStep};
}

// Member m's answer at (x, y) once memberAt has given it and shift, from
// the offset d in its cells: added (sign 1) or subtracted (sign -1) at the
// moved longitude, then moved back.  setLookupIn's, and the grid API's for
// offsets found many points at a time.
inline AreaPoint memberAnswer(const SetMember &m, double shift, double y, double x, double sign, GeoPoint d)
{
    const GeoPoint o = memberDegrees(m, d);
    return convertedBack(GeoPoint{x + shift + sign * o.x, y + sign * o.y}, shift);
}

// Asks for the memory of the cell of member m that holds (x, y, on the
// member's side), ahead of its lookup: an array's points then wait for
// their cells together, not one after another.
void prefetchCell(const SetMember &m, double x, double y);
// Mas to GPS by iteration, as PROJ's inverse runs on nested grids: in the
// member that holds the Mas point, and once an iterate leaves that member
// (beyond 1e-4 of a cell) in the member that answers the iterate.
AreaPoint setToGpsExact(const GridSet &set, double y, double x);

}  // namespace dravin

#endif
