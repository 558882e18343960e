// Opening and closing grids, and what they hold.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>

#include "dravin_grid.h"
#include "grid_allocation.h"
#include "grid_facade.h"
#include "grid_loader.h"
#include "grid_object.h"
#include "grid_range.h"
#include "grid_set.h"
#include "load_failure.h"
#include "status_table.h"

namespace {

// What dravin_grid_info reports of a set: no S of its own, every member's
// records, the whole degrees around the members' extents, and the box
// around their held areas, where a point may be converted.
DravinGridInfo setInfo(const dravin::GridSet &set)
{
    DravinGridInfo info{};
    double west = INFINITY, south = INFINITY, east = -INFINITY, north = -INFINITY;
    for (std::int32_t k = 0; k < set.count; ++k) {
        const dravin::SetEntry &e = set.members[k].entry;
        info.record_count += set.members[k].grid.recordCount;
        west = std::fmin(west, e.west - e.lonHold);
        south = std::fmin(south, e.south - e.latHold);
        east = std::fmax(east, e.east + e.lonHold);
        north = std::fmax(north, e.north + e.latHold);
    }
    info.x_first = west;
    info.x_last = east;
    info.y_first = south;
    info.y_last = north;
    info.x_min = static_cast<int>(std::floor(west));
    info.x_max = static_cast<int>(std::ceil(east));
    info.y_min = static_cast<int>(std::floor(south));
    info.y_max = static_cast<int>(std::ceil(north));
    return info;
}

// A set's defined area as dravin_grid_area reports it: the box around the
// top-level members' extents, the largest hold as the tolerance, the
// accepted range the box around the held areas.
dravin::DefinedArea setArea(const dravin::GridSet &set, const DravinGridInfo &info)
{
    dravin::DefinedArea a{};
    a.tagged = true;
    a.west = a.south = INFINITY;
    a.east = a.north = -INFINITY;
    for (std::int32_t k = 0; k < set.count; ++k) {
        const dravin::SetEntry &e = set.members[k].entry;
        a.tolerance = std::fmax(a.tolerance, std::fmax(e.lonHold, e.latHold));
        if (e.parent >= 0)
            continue;
        a.west = std::fmin(a.west, e.west);
        a.south = std::fmin(a.south, e.south);
        a.east = std::fmax(a.east, e.east);
        a.north = std::fmax(a.north, e.north);
    }
    a.range = dravin::GridRange{info.x_first, info.x_last, info.y_first, info.y_last};
    return a;
}

// The handle for a grid or set the core loaded, or null with *failure set.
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
    const dravin::LoadResult result = load(&handle->grid, header, &handle->set, &handle->isSet);
    const int systemError = errno;
    if (!dravin::succeeded(result)) {
        dravin::releaseGrid(&handle->grid);
        dravin::releaseGridSet(&handle->set);
        std::free(memory);
        why.code = static_cast<int>(result.failure);
        why.record = result.record;
        // The system's reason only where it is the failure's.
        if (result.failure == DRAVIN_LOAD_CANNOT_OPEN || result.failure == DRAVIN_LOAD_READ_ERROR)
            why.systemError = systemError;
        return nullptr;
    }
    handle->kernel = dravin::grid_api::processKernel();
    if (handle->isSet) {
        handle->info = setInfo(handle->set);
        handle->definedArea = setArea(handle->set, handle->info);
        handle->definedArea.grid = &handle->grid;
        handle->hasArea = handle->set.named;
        handle->area = handle->set.systems;
        return handle;
    }
    const dravin::OffsetGrid &g = handle->grid;
    const dravin::GridRange range = dravin::acceptedRange(g);
    handle->info = DravinGridInfo{g.subdivisions, g.recordCount, g.xMin,       g.xMax,      g.yMin,
                                  g.yMax,         range.xFirst,  range.xLast, range.yFirst, range.yLast};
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
    return openWith([path](dravin::OffsetGrid *g, unsigned char *header, dravin::GridSet *set, bool *isSet) {
        return dravin::loadGridOrSetFromFile(path, g, header, set, isSet);
    }, why);
}

DravinGrid *openGridMemory(const void *bytes, std::size_t size, LoadFailure *why)
{
    return openWith([bytes, size](dravin::OffsetGrid *g, unsigned char *header, dravin::GridSet *set, bool *isSet) {
        return dravin::loadGridOrSetFromMemory(bytes, size, g, header, set, isSet);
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
    dravin::releaseGridSet(&grid->set);
    grid->~DravinGrid();
    std::free(grid);
}

DRAVIN_GRID_API void DRAVIN_GRID_CALL dravin_grid_info(const DravinGrid *grid, DravinGridInfo *info)
{
    if (grid != nullptr && info != nullptr)
        *info = grid->info;
}

}  // extern "C"
