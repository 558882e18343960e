// Loading a grid: the header, then the records, then the lookup
// (lookup_builder.h), from a file or from memory.  LoadFile, the grid API
// and the tool all load through loadGrid; no step keeps state or writes a
// trace.
#ifndef DRAVIN_GRID_LOADER_H
#define DRAVIN_GRID_LOADER_H

#include <cstddef>

#include "grid_format.h"
#include "grid_source.h"
#include "load_failure.h"
#include "offset_grid.h"

namespace dravin {

// Reads the 128-byte header from source into *header and checks it against
// the source's size.  With bytes given, the header's 128 bytes as read go
// there too.
LoadResult decodeGridHeader(const GridSource &source, GridHeader *header, unsigned char *bytes = nullptr);

// The checks of decodeGridHeader on 128 bytes already read from a source
// of size bytes.  A grid set's mark is DRAVIN_LOAD_GRID_SET: only the grid
// API opens sets (grid_set.h).
LoadResult checkHeaderBytes(const unsigned char *bytes, std::int64_t size, GridHeader *header);

// Takes the accepted header's fields into grid, allocates its arrays at
// their final sizes and decodes the records that follow the header, in one
// pass of block reads.  The subdivision starts are filled and checked as
// their records come in, so that a file's first fault is the one named.
// The grid is not released on failure.
LoadResult decodeGridRecords(const GridSource &source, const GridHeader &header, OffsetGrid *grid);

// Called between the steps of a load, for a caller that reports them
// (LoadFile's trace): once the header is accepted, before the arrays are
// allocated.
using HeaderAccepted = void (*)();

// The steps on an empty grid: on success *grid holds the loaded grid, on
// failure it is left empty.  With header given, the header's 128 bytes go
// there, for what bytes 28 to 127 may carry beside the grid (an imported
// grid's defined area, grid_tag.h), which the lookup never reads.
LoadResult loadGrid(const GridSource &source, OffsetGrid *grid, unsigned char *header = nullptr,
                    HeaderAccepted onHeader = nullptr);

// The rest of loadGrid once the header's 128 bytes are read from source.
LoadResult loadGridFromHeader(const GridSource &source, const unsigned char *header, OffsetGrid *grid,
                              HeaderAccepted onHeader = nullptr);

// The grid file at path, opened through the platform's file layer (no
// path, or an empty one, is DRAVIN_LOAD_NO_FILE_NAME).
LoadResult loadGridFromFile(const char *path, OffsetGrid *grid, unsigned char *header = nullptr,
                            HeaderAccepted onHeader = nullptr);

// A grid file held in memory; the bytes are not kept.
LoadResult loadGridFromMemory(const void *bytes, std::size_t size, OffsetGrid *grid,
                              unsigned char *header = nullptr);

}  // namespace dravin

#endif
