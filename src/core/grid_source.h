// Where the loader's bytes come from: an open file, or a buffer already in
// memory.  Both feed the same header checks and record decoding.
#ifndef DRAVIN_GRID_SOURCE_H
#define DRAVIN_GRID_SOURCE_H

#include <cstddef>
#include <cstdint>

namespace dravin {

struct GridSource {
    // Copies up to bytes bytes at the current position into buffer and moves
    // on; returns how many it copied, fewer only at the end or on an error.
    std::size_t (*read)(void *context, unsigned char *buffer, std::size_t bytes);
    void *context;
    std::int64_t size;  // bytes the source holds in all
};

}  // namespace dravin

#endif
