// Writes a loaded grid as an NTv2 grid shift file, the format that other
// geodesy software reads for horizontal shifts: one subgrid on the grid's
// lattice, every row the lookup can read, shifts in arc-seconds as float32.
#ifndef DRAVIN_FORMATS_NTV2_WRITER_H
#define DRAVIN_FORMATS_NTV2_WRITER_H

#include <string>
#include <vector>

#include "export_window.h"
#include "grid_set.h"
#include "offset_grid.h"
#include "outcome.h"

namespace dravin {

// The file's bytes, little-endian, for the window's nodes (a window of
// zero rows: latticeWindow(grid)); the systems' names are cut to 8
// characters, GPS and MAS when the window names none.  Longitudes are
// stored positive west, as the format has them; accuracies are zero.
// Fails for an empty grid or a window outside the lattice (badArgument).
Outcome ntv2Bytes(const OffsetGrid &grid, const ExportWindow &window, std::vector<unsigned char> *bytes);

// A grid set's members as the file's subgrids, in the set's order, each
// with its parent's name ("NONE" at the top), its own extent and spacing,
// and its nodes' shifts; the systems' names as ntv2Bytes writes them, from
// the set's systems (null: none named).  Fails for an empty set
// (badArgument).
Outcome ntv2SetBytes(const GridSet &set, const GridTag *systems, std::vector<unsigned char> *bytes);

// Writes ntv2Bytes(grid, window) to path (for tests and benchmarks: not
// atomic).  Fails as ntv2Bytes does, or for a file that can't be written
// (cannotWrite).
Outcome writeNtv2File(const OffsetGrid &grid, const std::string &path,
                      const ExportWindow &window = ExportWindow());

}  // namespace dravin

#endif
