// What a DravinGrid handle holds: the grid (or the grid set), what
// dravin_grid_info reports, and the kernel chosen for this processor when
// it was opened.
#ifndef DRAVIN_GRID_API_GRID_OBJECT_H
#define DRAVIN_GRID_API_GRID_OBJECT_H

#include "batch.h"
#include "defined_area.h"
#include "dravin_grid.h"
#include "grid_set.h"
#include "grid_tag.h"
#include "offset_grid.h"

struct DravinGrid {
    dravin::OffsetGrid grid;
    DravinGridInfo info;
    dravin::grid_api::Kernel kernel;
    // The header carries a defined area: the source's extent of an
    // imported grid and its systems.  For a set, only the systems count
    // (the set's area is its members'), hasArea where the set names them.
    bool hasArea;
    dravin::GridTag area;
    dravin::DefinedArea definedArea;  // the rule's view of the two above
    // A grid set (grid_set.h): every conversion answers through its member
    // lookup, and grid above is empty.
    bool isSet;
    dravin::GridSet set;
};

#endif
