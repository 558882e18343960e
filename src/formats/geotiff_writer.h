// Writes a loaded grid as a GeoTIFF horizontal offset grid in PROJ's
// layout, which PROJ (+proj=hgridshift), GDAL and proj4js read: one image
// on the grid's lattice, two float32 bands, the latitude offset and then
// the longitude offset (positive east), arc-seconds, PixelIsPoint.
#ifndef DRAVIN_FORMATS_GEOTIFF_WRITER_H
#define DRAVIN_FORMATS_GEOTIFF_WRITER_H

#include <string>
#include <vector>

#include "export_window.h"
#include "grid_set.h"
#include "offset_grid.h"
#include "outcome.h"

namespace dravin {

// The file's bytes for the window's nodes (a window of zero rows:
// latticeWindow(grid)).  gridName goes into the metadata's grid_name.
// Fails where the build has no libtiff (unavailable), for an empty grid or a window outside the lattice (badArgument),
// an image past TIFF's sizes (tooLarge), memory (outOfMemory), or with
// libtiff's own complaint (cannotWrite).
Outcome geotiffBytes(const OffsetGrid &grid, const ExportWindow &window, const std::string &gridName,
                     std::vector<unsigned char> *out);

// A grid set's members, one image each in the set's order, each on its own
// lattice, grid_name its name and a child's parent_grid_name its parent's,
// each with the set's systems (null: none named) as geotiffBytes writes a
// grid's.  Fails as geotiffBytes does, and for an empty set (badArgument).
Outcome geotiffSetBytes(const GridSet &set, const GridTag *systems, std::vector<unsigned char> *out);

}  // namespace dravin

#endif
