// The pixels of a GeoTIFF offset grid's image: every strip or tile
// checked against the file before libtiff decodes it, then the two offset
// samples read into a subgrid as geotiff_samples.h says.
#ifndef DRAVIN_IMPORT_GEOTIFF_PIXELS_H
#define DRAVIN_IMPORT_GEOTIFF_PIXELS_H

#include <cstdint>

#include <tiffio.h>

#include "geotiff_metadata.h"
#include "geotiff_samples.h"
#include "grid_import.h"
#include "tiff_memory.h"

namespace dravin::import {

// The image's two offset samples into the subgrid's shifts, rows from the
// south (the image's first row the northernmost, or the southernmost where
// bottomUp), over width x length pixels of samplesPerPixel samples, in one
// plane (contig) or one plane a sample.  Damaged with the reason, libtiff's
// own where it gave one, where a strip or tile lies past the file, would
// decode past kMostExpansion (grid_import.h) times its bytes, or does not
// read, and where an offset holds no data.
Outcome readPixels(TIFF *tif, tiff::TiffMemory *m, std::uint32_t width, std::uint32_t length,
                   std::uint16_t samplesPerPixel, bool contig, bool bottomUp, const OffsetSamples &samples,
                   const SampleRule &rule, Subgrid *s);

}  // namespace dravin::import

#endif
