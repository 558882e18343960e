// Writes a loaded grid as an NTv2 grid shift file, the format that other
// geodesy software reads for horizontal shifts: one subgrid on the grid's
// lattice, every row the lookup can read, shifts in arc-seconds as float32.
#ifndef DRAVIN_TOOLS_NTV2_WRITER_H
#define DRAVIN_TOOLS_NTV2_WRITER_H

#include <string>
#include <vector>

#include "offset_grid.h"

namespace dravin {

// The rows and columns an NTv2 export of grid holds: every column of a row,
// and the rows the lookup reads (those the bounds declare, plus the row past
// the last when the grid carries it).
struct Ntv2Extent {
    long long rows, columns;
};
Ntv2Extent ntv2Extent(const OffsetGrid &grid);

// The file's bytes, little-endian.  The lattice is the grid's nominal one,
// lower bounds plus whole multiples of 1/S degree; longitudes are stored
// positive west, as the format has them; accuracies are zero.  An empty
// grid gives no bytes.
std::vector<unsigned char> ntv2Bytes(const OffsetGrid &grid);

// Writes ntv2Bytes(grid) to path.  Returns an empty string, or why not.
std::string writeNtv2File(const OffsetGrid &grid, const std::string &path);

}  // namespace dravin

#endif
