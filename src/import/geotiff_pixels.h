// The pixels of a GeoTIFF offset grid's image: every strip or tile
// checked against the file before libtiff decodes it, then the two offset
// samples read into a subgrid.
#ifndef DRAVIN_IMPORT_GEOTIFF_PIXELS_H
#define DRAVIN_IMPORT_GEOTIFF_PIXELS_H

#include <cstdint>

#include <tiffio.h>

#include "geotiff_images.h"
#include "geotiff_metadata.h"
#include "grid_import.h"
#include "tiff_memory.h"

namespace dravin::import {

// The image's two offset samples into the subgrid's shifts, rows from the
// south, over the image's pixels in one plane or one plane a sample, its
// tile size checked (readGeoTiffImages()).  Damaged with the reason,
// libtiff's own where it gave one, where a strip or tile lies past the
// file, would decode past kMostExpansion (grid_import.h) times its bytes,
// or does not read.
Outcome readPixels(TIFF *tif, tiff::TiffMemory *m, const TiffTags &tags, const OffsetSamples &samples, Subgrid *s);

}  // namespace dravin::import

#endif
