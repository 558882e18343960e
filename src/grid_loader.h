// Loading a grid: the steps shared by LoadFile and by loading from memory.
#ifndef DRAVIN_GRID_LOADER_H
#define DRAVIN_GRID_LOADER_H

#include <cstddef>

#include "grid_source.h"

namespace dravin {

// Reads a grid file's bytes from source and, when all of them are accepted,
// makes the result the process's grid, releasing the one before.  Returns 1
// then; 0 otherwise, the grid before left in place.  With traced set, the
// allocation step writes its trace message.
int loadGrid(const GridSource &source, bool traced);

// Loads the grid file at path, as LoadFile does; with traced clear it
// writes no trace, for the library's own tools.
int loadGridFile(const char *path, bool traced);

// Loads a grid file held in memory, through the same checks and decoding as
// LoadFile, without a trace.  The bytes are not kept.
int loadGridFromMemory(const void *bytes, std::size_t size);

// Records why a load failed before its bytes could be read (LoadFile's
// path checks); lastLoadFailure() then returns it.
void noteLoadFailure(const char *why);

// Why the last load failed, for a host that wants to say so: a short
// lower-case text, or "" when the last load succeeded or none has run.
const char *lastLoadFailure();

}  // namespace dravin

#endif
