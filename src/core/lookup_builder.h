// The second step of a load: from a grid's records to what every lookup
// needs, whatever file the records came from.
#ifndef DRAVIN_LOOKUP_BUILDER_H
#define DRAVIN_LOOKUP_BUILDER_H

#include "load_failure.h"
#include "offset_grid.h"

namespace dravin {

// Fills in, from the header fields and the records of grid (arrays as
// allocateGridArrays makes them), the subdivision starts taken from the
// first S records and their checks, the widths, the range limits and
// whether every corner is present.  The grid is not released on failure.
LoadResult buildLookup(OffsetGrid *grid);

// The subdivision starts of records begin to end (not included; those of
// the first S) with their checks, the ones before begin filled already: what
// buildLookup does first, for a decoder that checks them as they come in.
LoadResult fillStarts(OffsetGrid *grid, std::int64_t begin, std::int64_t end);

}  // namespace dravin

#endif
