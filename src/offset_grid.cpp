#include "offset_grid.h"

#include <cstdlib>

namespace dravin {

// Constant-initialised: nothing runs when the library is loaded or unloaded.
constinit OffsetGrid gLoadedGrid = {};

void releaseGrid(OffsetGrid *grid)
{
    std::free(grid->subdivisionStarts);
    std::free(grid->positions);
    std::free(grid->offsets);
    *grid = OffsetGrid{};
}

}  // namespace dravin
