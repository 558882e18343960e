// Writes a loaded grid as a GeoTIFF horizontal offset grid in PROJ's
// layout, which PROJ (+proj=hgridshift), GDAL and proj4js read: one image
// on the grid's lattice, two float32 bands, the latitude offset and then
// the longitude offset (positive east), arc-seconds, PixelIsPoint.
#ifndef DRAVIN_FORMATS_GEOTIFF_WRITER_H
#define DRAVIN_FORMATS_GEOTIFF_WRITER_H

#include <string>
#include <vector>

#include "export_window.h"
#include "offset_grid.h"

namespace dravin {

// False where the build has no libtiff: geotiffBytes then only says so.
bool geotiffWriterAvailable();

// The file's bytes for the window's nodes (a window of zero rows:
// latticeWindow(grid)).  gridName goes into the metadata's grid_name.
// Returns "" or why not (an empty grid, a window outside the lattice,
// libtiff's own complaint).
std::string geotiffBytes(const OffsetGrid &grid, const ExportWindow &window, const std::string &gridName,
                         std::vector<unsigned char> *out);

}  // namespace dravin

#endif
