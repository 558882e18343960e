// Opening and closing grids, and what they hold.
#include <cerrno>
#include <cstdlib>
#include <new>

#include "dravin_grid.h"
#include "grid_allocation.h"
#include "grid_facade.h"
#include "grid_loader.h"
#include "grid_object.h"
#include "grid_range.h"
#include "load_failure.h"
#include "status_table.h"

namespace {

// The handle for a grid the core loaded, or null with *failure set.
template <class Load>
DravinGrid *openWith(const Load &load, dravin::facade::LoadFailure *failure)
{
    dravin::facade::LoadFailure ignored;
    dravin::facade::LoadFailure &why = failure != nullptr ? *failure : ignored;
    why = dravin::facade::LoadFailure{};
    void *memory = dravin::allocateGridArray(sizeof(DravinGrid));
    if (memory == nullptr) {
        why.code = DRAVIN_LOAD_OUT_OF_MEMORY;
        return nullptr;
    }
    DravinGrid *handle = new (memory) DravinGrid{};
    unsigned char header[dravin::kHeaderSize];
    errno = 0;
    const dravin::LoadResult result = load(&handle->grid, header);
    const int systemError = errno;
    if (!dravin::succeeded(result)) {
        dravin::releaseGrid(&handle->grid);
        std::free(memory);
        why.code = static_cast<int>(result.failure);
        why.record = result.record;
        // The system's reason only where it is the failure's.
        if (result.failure == DRAVIN_LOAD_CANNOT_OPEN || result.failure == DRAVIN_LOAD_READ_ERROR)
            why.systemError = systemError;
        return nullptr;
    }
    const dravin::OffsetGrid &g = handle->grid;
    const dravin::GridRange range = dravin::acceptedRange(g);
    handle->info = DravinGridInfo{g.subdivisions, g.recordCount, g.xMin,       g.xMax,      g.yMin,
                                  g.yMax,         range.xFirst,  range.xLast, range.yFirst, range.yLast};
    handle->kernel = dravin::grid_api::processKernel();
    // The defined area an imported grid carries in its header, if any.
    handle->hasArea = dravin::decodeGridTag(header, &handle->area);
    handle->definedArea = dravin::definedArea(handle->grid, handle->hasArea ? &handle->area : nullptr);
    return handle;
}

void codeOnly(const dravin::facade::LoadFailure &why, int *failure)
{
    if (failure != nullptr)
        *failure = why.code;
}

}  // namespace

namespace dravin::facade {

DravinGrid *openGrid(const char *path, LoadFailure *why)
{
    return openWith([path](dravin::OffsetGrid *g, unsigned char *header) {
        return dravin::loadGridFromFile(path, g, header);
    }, why);
}

DravinGrid *openGridMemory(const void *bytes, std::size_t size, LoadFailure *why)
{
    return openWith([bytes, size](dravin::OffsetGrid *g, unsigned char *header) {
        return dravin::loadGridFromMemory(bytes, size, g, header);
    }, why);
}

}  // namespace dravin::facade

extern "C" {

DRAVIN_GRID_API const char *DRAVIN_GRID_CALL dravin_status_text(int status)
{
    return dravin::statusText(status);
}

DRAVIN_GRID_API unsigned DRAVIN_GRID_CALL dravin_status_flags(int status)
{
    return dravin::statusFlags(status);
}

// The load codes are the list's positive numbers.
DRAVIN_GRID_API const char *DRAVIN_GRID_CALL dravin_failure_text(int failure)
{
    return failure > DRAVIN_OK ? dravin::statusText(failure) : "";
}

DRAVIN_GRID_API DravinGrid *DRAVIN_GRID_CALL dravin_grid_open(const char *path, int *failure)
{
    dravin::facade::LoadFailure why;
    DravinGrid *grid = dravin::facade::openGrid(path, &why);
    codeOnly(why, failure);
    return grid;
}

DRAVIN_GRID_API DravinGrid *DRAVIN_GRID_CALL dravin_grid_open_memory(const void *bytes, std::size_t size,
                                                                     int *failure)
{
    dravin::facade::LoadFailure why;
    DravinGrid *grid = dravin::facade::openGridMemory(bytes, size, &why);
    codeOnly(why, failure);
    return grid;
}

DRAVIN_GRID_API void DRAVIN_GRID_CALL dravin_grid_close(DravinGrid *grid)
{
    if (grid == nullptr)
        return;
    dravin::releaseGrid(&grid->grid);
    grid->~DravinGrid();
    std::free(grid);
}

DRAVIN_GRID_API void DRAVIN_GRID_CALL dravin_grid_info(const DravinGrid *grid, DravinGridInfo *info)
{
    if (grid != nullptr && info != nullptr)
        *info = grid->info;
}

}  // extern "C"
