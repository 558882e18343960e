// The second step of a load: from a grid's records to what every lookup
// needs, whatever file the records came from.
#ifndef DRAVIN_LOOKUP_BUILDER_H
#define DRAVIN_LOOKUP_BUILDER_H

#include "load_failure.h"
#include "offset_grid.h"

namespace dravin {

// The subdivision starts of records begin to end (not included; those of
// the first S) with their checks, the ones before begin filled already: the
// decoder fills them as their records come in.
LoadResult fillStarts(OffsetGrid *grid, std::int64_t begin, std::int64_t end);

// Fills in, from the header fields, the records and the starts of grid
// (arrays as allocateGridArrays makes them, every start filled), the
// widths, the range limits and whether every corner is present, after
// checking the offsets.  The grid is not released on failure.
LoadResult buildLookup(OffsetGrid *grid);

}  // namespace dravin

#endif
