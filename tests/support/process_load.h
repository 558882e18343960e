// Loads into the library's one grid for tests and fuzz targets that drive
// it in process: the core's load into a new grid, put in place as LoadFile
// puts it, without the trace.
#ifndef DRAVIN_TESTS_PROCESS_LOAD_H
#define DRAVIN_TESTS_PROCESS_LOAD_H

#include <cstddef>
#include <string>

#include "grid_loader.h"
#include "process_grid.h"

namespace testing_state {

// The outcome of the last load through loadFromMemory or loadFromSource.
inline dravin::LoadResult gLastLoad = dravin::kLoaded;

// Puts a grid just loaded in place of the process grid, as LoadFile does
// (without its trace); a failed load leaves the process grid as it was.
// Returns 1 or 0, as LoadFile.
inline int install(const dravin::LoadResult &r, dravin::OffsetGrid *grid)
{
    gLastLoad = r;
    if (!dravin::succeeded(r))
        return 0;
    dravin::OffsetGrid old = dravin::gLoadedGrid;
    dravin::gLoadedGrid = *grid;
    dravin::releaseGrid(&old);
    return 1;
}

inline int loadFromMemory(const void *bytes, std::size_t size)
{
    dravin::OffsetGrid grid;
    const dravin::LoadResult r = dravin::loadGridFromMemory(bytes, size, &grid);
    return install(r, &grid);
}

inline int loadFromFile(const char *path)
{
    dravin::OffsetGrid grid;
    const dravin::LoadResult r = dravin::loadGridFromFile(path, &grid);
    return install(r, &grid);
}

inline int loadFromSource(const dravin::GridSource &source)
{
    dravin::OffsetGrid grid;
    const dravin::LoadResult r = dravin::loadGrid(source, &grid);
    return install(r, &grid);
}

inline DravinLoadFailure lastFailure()
{
    return gLastLoad.failure;
}

// The last load's failure as the trace words it.
inline std::string lastFailureText()
{
    char text[160];
    dravin::describeLoadFailure(gLastLoad, text, sizeof text);
    return text;
}

}  // namespace testing_state

#endif
