// Whole loads into a grid the caller owns, for the tool and the tests.
// LoadFile runs the steps itself, for its trace.
#include <cstring>

#include "grid_file.h"
#include "grid_loader.h"

namespace dravin {

// loadGrid has the header's kHeaderSize bytes written straight into this array, so a smaller one
// would be overrun.
static_assert(sizeof(OffsetGrid::header) == kHeaderSize, "a grid keeps its whole header");
namespace {

struct MemoryCursor {
    const unsigned char *next;
    std::size_t left;
};

// Gives what is left when asked for more, so that a short count tells the reader the bytes have
// run out.
std::size_t readMemory(void *context, unsigned char *buffer, std::size_t bytes)
{
    MemoryCursor *cursor = static_cast<MemoryCursor *>(context);
    const std::size_t n = bytes < cursor->left ? bytes : cursor->left;
    // With null bytes there is nothing to copy, and memcpy may not be given a null pointer even
    // for a length of zero.
    if (n > 0)
        std::memcpy(buffer, cursor->next, n);
    cursor->next += n;
    cursor->left -= n;
    return n;
}

}  // namespace

LoadResult loadGrid(const GridSource &source, OffsetGrid *grid)
{
    *grid = OffsetGrid{};
    GridHeader header;
    LoadResult r = decodeGridHeader(source, &header, grid->header);
    if (succeeded(r))
        r = decodeAndBuild(source, header, grid);
    // One release serves a failure in either step.
    if (!succeeded(r))
        releaseGrid(grid);
    return r;
}

LoadResult loadGridFromFile(const char *path, OffsetGrid *grid)
{
    *grid = OffsetGrid{};
    if (path == nullptr || path[0] == '\0')
        return LoadResult{LoadFailure::noFileName, -1};
    std::int64_t size = 0;
    LoadFailure why = LoadFailure::none;
    std::FILE *file = openGridFile(path, &size, &why);
    if (file == nullptr)
        return LoadResult{why, -1};
    const GridSource source = {readGridFile, file, size};
    // The result is kept so that the file is closed after a failed load too.
    const LoadResult r = loadGrid(source, grid);
    std::fclose(file);
    return r;
}

LoadResult loadGridFromMemory(const void *bytes, std::size_t size, OffsetGrid *grid)
{
    // Null bytes count as none whatever size says, so the header read comes up short. The cursor
    // is local, so the source is good for this call only.
    MemoryCursor cursor = {static_cast<const unsigned char *>(bytes), bytes != nullptr ? size : 0};
    const GridSource source = {readMemory, &cursor, static_cast<std::int64_t>(cursor.left)};
    return loadGrid(source, grid);
}

}  // namespace dravin
