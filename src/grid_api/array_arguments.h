// The one check of an array call's arguments.
#ifndef DRAVIN_GRID_API_ARRAY_ARGUMENTS_H
#define DRAVIN_GRID_API_ARRAY_ARGUMENTS_H

#include <cstddef>
#include <initializer_list>

#include "dravin_grid.h"

namespace dravin::grid_api {

// What every array call refuses: no grid, a negative thread count, with
// points a missing array, and an output written over and over in one place.
inline bool refusedArrays(const DravinGrid *grid, int threads, std::size_t n,
                          std::initializer_list<const void *> arrays, std::initializer_list<std::ptrdiff_t> outputStrides)
{
    if (grid == nullptr || threads < 0)
        return true;
    for (const void *a : arrays)
        if (n > 0 && a == nullptr)
            return true;
    for (std::ptrdiff_t stride : outputStrides)
        if (n > 1 && stride == 0)
            return true;
    return false;
}

}  // namespace dravin::grid_api

#endif
