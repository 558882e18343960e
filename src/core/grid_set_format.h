// The grid set file, every rule of it: a file that holds several grids,
// each a whole grid file (grid_format.h) with its own lattice, behind a
// directory that says where each lies, which one encloses it and where
// it answers.  Big-endian, as the grid file is.
//
// A member's grid is kept in its own cells, so that its frame is its
// lattice and no more: S = 1, one unit one spacing on each axis, and the
// node (column i, row j) of the lattice at (xMin + i, yMin + j), its
// offsets in spacings.  The point (x, y) degrees is (xMin + (x - west) /
// lonStep, yMin + (y - south) / latStep) there, and the offset found is
// taken back to degrees by the spacings.  A frame centred on zero keeps
// float32 positions exact up to 1073 cells either way.
//
//   bytes 0..7     the mark: 0x89 'D' 'G' 'S' 'E' 'T' '\r' '\n'; as a grid
//                  file's S it reads negative, so a reader of single grids
//                  refuses it
//   8..11          the layout's version, 1
//   12..15         the member count N, 1 .. kMostSetMembers
//   16..31         zero
//   then N directory entries of kSetEntrySize bytes, then the members, one
//   after the other in directory order, with nothing between them.
//
// The set's two systems, their EPSG codes and which of them is the GPS
// side are the first member's: its header's bytes 28 to 127 hold them as a
// grid tag (grid_tag.h), with that member's extent and hold.  The other
// members' bytes 28 to 127 are zero.  A first member without a tag (every
// set written before sets named their systems) names none; the lookup
// reads no tag.
//
// A point is answered by the finest member that holds it: the first
// top-level member whose held area (its extent widened by its tolerances)
// holds the point, then the first of its children that holds it, and so
// on; a point no member holds is outside.  Longitudes wrap: a longitude
// 360 degrees from one a member holds stands for it.
#ifndef DRAVIN_GRID_SET_FORMAT_H
#define DRAVIN_GRID_SET_FORMAT_H

#include <cstdint>

#include "grid_format.h"
#include "grid_tag.h"
#include "load_failure.h"

namespace dravin {

constexpr int kSetHeaderSize = 32;
constexpr int kSetEntrySize = 96;
constexpr int kSetNameSize = 8;
constexpr std::int32_t kMostSetMembers = 65536;
constexpr unsigned char kSetMark[8] = {0x89, 'D', 'G', 'S', 'E', 'T', '\r', '\n'};
constexpr std::uint32_t kSetVersion = 1;

// One directory entry:
//   0   int32   parent: the index of the enclosing member, below this one's,
//               or -1 for a top-level member
//   4   int32   zero
//   8   int64   where the member's grid file starts, bytes from the start
//   16  int64   its length: its header and records, nothing more
//   24  float64 west, south, east, north: the extent, degrees
//   56  float64 lonHold, latHold: how far beyond its edges the member
//               still holds a point, degrees
//   72  float64 lonStep, latStep: the source's spacing, degrees; an
//               iteration steps off the member beyond 1e-4 of a cell
//   88  8 bytes the member's name, padded with zeros
struct SetEntry {
    std::int32_t parent;
    std::int64_t offset, length;
    double west, south, east, north;
    double lonHold, latHold;
    double lonStep, latStep;
    char name[kSetNameSize + 1];
};

// True when the bytes (at least 8) open with the set's mark.
bool hasSetMark(const unsigned char *bytes);

// The 32-byte header for count members.
void encodeSetHeader(std::int32_t count, unsigned char *out);
// The member count of a 32-byte header; DRAVIN_LOAD_SET_DAMAGED for a
// version or count no set has, or reserved bytes set.
DravinLoadFailure decodeSetHeader(const unsigned char *bytes, std::int32_t *count);

void encodeSetEntry(const SetEntry &entry, unsigned char *out);
SetEntry decodeSetEntry(const unsigned char *bytes);

// The checks every entry must pass, given its index, where the previous
// member ended (the first starts right after the directory) and the
// file's size: a parent before it, the member right after the previous,
// inside the file and at least a grid header long, a finite extent that is
// not empty, finite non-negative holds below a degree, positive spacings,
// a name with zeros only after it.  (The member itself is checked once
// loaded: S = 1 and a frame that holds the extent's nodes.)
bool setEntryValid(const SetEntry &entry, std::int32_t index, std::int64_t expectedOffset,
                   std::int64_t fileSize);

// Writes the set's systems (names, codes, GPS side; the rest of the tag
// is filled from first) into the first member's 128-byte header.
void encodeSetSystems(const GridTag &systems, const SetEntry &first, unsigned char *header);
// The set's systems from the first member's header: false when it names
// none.
bool decodeSetSystems(const unsigned char *header, GridTag *systems);

// The byte where the members start.
inline std::int64_t setMembersStart(std::int32_t count)
{
    return kSetHeaderSize + std::int64_t{count} * kSetEntrySize;
}

}  // namespace dravin

#endif
