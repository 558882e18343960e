// A load from bytes in memory: apart from the loader, so that the shared
// library, which loads only files, leaves it out.
#include <cstring>

#include "grid_loader.h"
#include "grid_set.h"

namespace dravin {
namespace {

struct MemoryCursor {
    const unsigned char *next;
    std::size_t left;
};

// Copies what was asked for or what is left, whichever is smaller: with 10 bytes left, a request
// for 16 returns 10 and the next returns 0.
std::size_t readMemory(void *context, unsigned char *buffer, std::size_t bytes)
{
    MemoryCursor *cursor = static_cast<MemoryCursor *>(context);
    const std::size_t n = bytes < cursor->left ? bytes : cursor->left;
    // memcpy must not be given a null pointer even for zero bytes, and next is null when the
    // caller passed no buffer.
    if (n > 0)
        std::memcpy(buffer, cursor->next, n);
    cursor->next += n;
    cursor->left -= n;
    return n;
}

}  // namespace

LoadResult loadGridFromMemory(const void *bytes, std::size_t size, OffsetGrid *grid, unsigned char *header)
{
    // Null bytes count as an empty source, whatever size says.
    MemoryCursor cursor = {static_cast<const unsigned char *>(bytes), bytes != nullptr ? size : 0};
    const GridSource source = {readMemory, &cursor, static_cast<std::int64_t>(cursor.left)};
    return loadGrid(source, grid, header);
}

LoadResult loadGridOrSetFromMemory(const void *bytes, std::size_t size, OffsetGrid *grid, unsigned char *header,
                                   GridSet *set, bool *isSet)
{
    MemoryCursor cursor = {static_cast<const unsigned char *>(bytes), bytes != nullptr ? size : 0};
    // The source points at the cursor on this stack frame, so it is valid only until this call
    // returns.
    const GridSource source = {readMemory, &cursor, static_cast<std::int64_t>(cursor.left)};
    return loadGridOrSet(source, grid, header, set, isSet);
}

}  // namespace dravin
