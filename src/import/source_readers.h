// The readers of each source format, which readSource picks by the format
// its first bytes show (source_format.h in the core).  A new format is a
// mark in the core's table, a reader in a file of its own and a case in
// readSource.
#ifndef DRAVIN_IMPORT_SOURCE_READERS_H
#define DRAVIN_IMPORT_SOURCE_READERS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "grid_import.h"

namespace dravin::import {

// Each reader gives the subgrids, longitudes positive east, parents before
// children.  Every size allocated is checked first against size and limits.

// What every source passes once read (its format's name, the size read),
// and the index of its subgrids: damaged with the first fault.
Outcome finishSource(SourceGrid *g, const char *format, std::size_t size);

// An NTv2 grid shift file: little- or big-endian, one or many subgrids.
Outcome readNtv2(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits);

// The count of nodes from an axis's two edges and its spacing, the edges
// whole steps apart (to a millionth of a step), as PROJ counts them for
// NTv2 and NTv1.  False when they are not, or the axis is unusable.
bool stepsCount(double low, double high, double step, std::int32_t *count);

// An NTv1 grid shift file: big-endian, one lattice.
Outcome readNtv1(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits);

// A CTable2 file, PROJ's own binary grid: little-endian, one lattice.
Outcome readCtable2(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits);

// A GeoTIFF horizontal offset grid in PROJ's layout, through libtiff: one
// IFD per subgrid.
Outcome readGeoTiff(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits);

}  // namespace dravin::import

#endif
