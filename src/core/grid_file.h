// Opening the grid file, the part of loading that differs between platforms.
#ifndef DRAVIN_GRID_FILE_H
#define DRAVIN_GRID_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "grid_source.h"
#include "load_failure.h"

namespace dravin {

// Opens path for binary reading without restricting other openers of the
// file, and stores its size in *size.  Returns null, with *failure saying
// why (cannotOpen or notRegularFile), when the path can't be opened or names
// no regular file (a directory, a device or a pipe, which could block or
// never end).
std::FILE *openGridFile(const char *path, std::int64_t *size, DravinLoadFailure *failure);

// A GridSource's read over an open file (the context).
inline std::size_t readGridFile(void *context, unsigned char *buffer, std::size_t bytes)
{
    return std::fread(buffer, 1, bytes, static_cast<std::FILE *>(context));
}

// The file at path opened as a source for load(source), and closed after
// it; no path, or an empty one, is DRAVIN_LOAD_NO_FILE_NAME.
template <class Load>
LoadResult loadThroughFile(const char *path, const Load &load)
{
    if (path == nullptr || path[0] == '\0')
        return LoadResult{DRAVIN_LOAD_NO_FILE_NAME, -1};
    std::int64_t size = 0;
    DravinLoadFailure why = DRAVIN_LOAD_OK;
    std::FILE *file = openGridFile(path, &size, &why);
    if (file == nullptr)
        return LoadResult{why, -1};
    const GridSource source = {readGridFile, file, size};
    const LoadResult r = load(source);
    std::fclose(file);
    return r;
}

}  // namespace dravin

#endif
