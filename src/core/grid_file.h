// Opening the grid file, the part of loading that differs between platforms.
#ifndef DRAVIN_GRID_FILE_H
#define DRAVIN_GRID_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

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

}  // namespace dravin

#endif
