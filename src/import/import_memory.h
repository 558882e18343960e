// dravin_import_memory() for a source read otherwise than from its bytes
// in one piece: the browser's import module reads a GeoTIFF's images
// decoded by a JavaScript reader.
#ifndef DRAVIN_IMPORT_IMPORT_MEMORY_H
#define DRAVIN_IMPORT_IMPORT_MEMORY_H

#include <cstddef>

#include "dravin_import.h"
#include "grid_import.h"

namespace dravin::import {

// Reads the source within the limits, checked as readSource checks it.
struct SourceRead {
    Outcome (*read)(void *context, const ReadLimits &limits, SourceGrid *out);
    void *context;
};

// The import of what read gives, sourceSize bytes of source, as
// dravin_import_memory() does it: the same options, grid, report and
// message; a null read is a null pointer.
int importToMemory(const SourceRead &read, std::size_t sourceSize, const DravinImportOptions *options, void **grid,
                   std::size_t *grid_size, DravinImportReport *report, char *message, std::size_t message_size);

}  // namespace dravin::import

#endif
