// LoadFile: the loader (grid_loader.h) with its trace.  The new grid is
// built aside and only put in place of the old one once all of it was read
// and accepted; a failed load leaves the old grid untouched and usable.
#include <cstdio>

#include "dravin.h"
#include "grid_loader.h"
#include "process_grid.h"
#include "trace.h"

namespace dravin {
namespace {

// Ends a failed load with the closing message, which says that the old
// grid stays.
int refuse(const LoadResult &r)
{
    char why[160];
    describeLoadFailure(r, why, sizeof why);
    char message[224];
    std::snprintf(message, sizeof message, "\nKorvel: load failed: %s; previous grid kept", why);
    trace(message);
    return 0;
}

void traceAllocation()
{
    trace("\nKorvel: 2 - malloc");
}

int loadFile(const char *path)
{
    if (path != nullptr)
        trace(path);
    // The old arrays are released only once the new grid is in place; the
    // message stands where the release step begins.
    if (gLoadedGrid.positions != nullptr)
        trace("\nKorvel: 1 - free");
    trace("\nKorvel: 2 - fopen_s");
    OffsetGrid grid;
    const LoadResult r = loadGridFromFile(path, &grid, nullptr, traceAllocation);
    if (!succeeded(r))
        return refuse(r);
    OffsetGrid old = gLoadedGrid;
    gLoadedGrid = grid;
    releaseGrid(&old);
    trace("\nKorvel: 3 - fclose");
    return 1;
}

}  // namespace
}  // namespace dravin

extern "C" DRAVIN_API int DRAVIN_CALL LoadFile(const char *path)
{
    return dravin::loadFile(path);
}
