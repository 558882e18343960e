// The nesting of a GeoTIFF grid's subgrids, as PROJ nests them: by the
// names the images give (grid_name, parent_grid_name) where they give
// them, else by extent.
#ifndef DRAVIN_IMPORT_NEST_BY_EXTENT_H
#define DRAVIN_IMPORT_NEST_BY_EXTENT_H

#include <string>
#include <vector>

#include "grid_import.h"

namespace dravin::import {

// Sets each subgrid's parent, each in turn.  By name first: a subgrid whose
// parent name is an earlier subgrid's name, that subgrid holding it, goes
// under it; one with a name and no parent name is top-level (even inside
// another, which then answers first).  Otherwise by extent: under the
// first earlier top-level subgrid whose extent holds it, and so on down.
// gridNames and parentNames hold one name per subgrid, "" where absent.
void nestSubgrids(SourceGrid *grid, const std::vector<std::string> &gridNames,
                  const std::vector<std::string> &parentNames);

}  // namespace dravin::import

#endif
