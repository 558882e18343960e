// The one place where a load takes memory for a grid's arrays, so that a
// test build can put an allocator in its place that fails on demand.
#ifndef DRAVIN_GRID_ALLOCATION_H
#define DRAVIN_GRID_ALLOCATION_H

#include <cstddef>

namespace dravin {

// Like malloc: bytes of uninitialised memory, or null.  Released with
// std::free.
void *allocateGridArray(std::size_t bytes);

}  // namespace dravin

#endif
