// Opening the grid file, the part of loading that differs between platforms.
#ifndef DRAVIN_GRID_FILE_H
#define DRAVIN_GRID_FILE_H

#include <cstdint>
#include <cstdio>

namespace dravin {

// Opens path for binary reading without restricting other openers of the
// file, and stores its size in *size.  Returns null, with *failure saying
// why, when the path can't be opened or names no regular file (a directory,
// a device or a pipe, which could block or never end).
std::FILE *openGridFile(const char *path, std::int64_t *size, const char **failure);

}  // namespace dravin

#endif
