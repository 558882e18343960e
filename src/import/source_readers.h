// The readers of each source format, behind readSourceBytes.
#ifndef DRAVIN_IMPORT_SOURCE_READERS_H
#define DRAVIN_IMPORT_SOURCE_READERS_H

#include <cstddef>
#include <string>

#include "grid_import.h"

namespace dravin::import {

// An NTv2 grid shift file: little- or big-endian, one or many subgrids.
std::string readNtv2(const unsigned char *bytes, std::size_t size, SourceGrid *out,
                     const ReadLimits &limits);

// A GeoTIFF horizontal offset grid in PROJ's layout, through libtiff: one
// IFD per subgrid.
std::string readGeoTiff(const unsigned char *bytes, std::size_t size, SourceGrid *out,
                        const ReadLimits &limits);

// Parents by containment, as PROJ nests the subgrids of a GeoTIFF grid:
// each subgrid goes under the first earlier top-level subgrid whose extent
// holds it, and so on down.  Sets each subgrid's parent.
void nestByExtent(SourceGrid *grid);

}  // namespace dravin::import

#endif
