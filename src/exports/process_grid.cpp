#include "process_grid.h"

namespace dravin {

// Constant-initialised: nothing runs when the library is loaded or unloaded.
constinit OffsetGrid gLoadedGrid = {};

}  // namespace dravin
