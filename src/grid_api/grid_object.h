// What a DravinGrid handle holds: the grid, what dravin_grid_info reports,
// and the kernel chosen for this processor when it was opened.
#ifndef DRAVIN_GRID_API_GRID_OBJECT_H
#define DRAVIN_GRID_API_GRID_OBJECT_H

#include "batch.h"
#include "dravin_grid.h"
#include "offset_grid.h"

struct DravinGrid {
    dravin::OffsetGrid grid;
    DravinGridInfo info;
    dravin::grid_api::Kernel kernel;
};

#endif
