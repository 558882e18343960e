// Nesting by extent, as PROJ nests the subgrids of a GeoTIFF grid, which
// names no parents: each subgrid goes under the first earlier top-level
// subgrid whose extent holds it, and so on down.
#ifndef DRAVIN_IMPORT_NEST_BY_EXTENT_H
#define DRAVIN_IMPORT_NEST_BY_EXTENT_H

#include "grid_import.h"

namespace dravin::import {

// Sets each subgrid's parent by that rule.
void nestByExtent(SourceGrid *grid);

}  // namespace dravin::import

#endif
