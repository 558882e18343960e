// Writes a loaded grid as an NTv2 grid shift file, the format that other
// geodesy software reads for horizontal shifts: one subgrid on the grid's
// lattice, every row the lookup can read, shifts in arc-seconds as float32.
#ifndef DRAVIN_FORMATS_NTV2_WRITER_H
#define DRAVIN_FORMATS_NTV2_WRITER_H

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

// What an export holds beyond the offsets: the names of the two systems
// (8 characters each are kept) and the window of the lattice, in rows and
// columns from the lower bounds.  A window of zero rows is the whole
// extent above.
struct Ntv2Window {
    std::string from = "GPS", to = "MAS";
    long long firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
};

// The file's bytes, little-endian.  The lattice is the grid's nominal one,
// lower bounds plus whole multiples of 1/S degree; longitudes are stored
// positive west, as the format has them; accuracies are zero.  An empty
// grid, or a window outside the extent, gives no bytes.
std::vector<unsigned char> ntv2Bytes(const OffsetGrid &grid, const Ntv2Window &window = Ntv2Window());

// Writes ntv2Bytes(grid, window) to path.  Returns an empty string, or why
// not.
std::string writeNtv2File(const OffsetGrid &grid, const std::string &path,
                          const Ntv2Window &window = Ntv2Window());

}  // namespace dravin

#endif
