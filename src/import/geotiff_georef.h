// Where a GeoTIFF image's nodes lie, from its georeferencing, as PROJ reads
// it: ModelTransformation (16 values, no rotation), else ModelPixelScale (3
// values) and one ModelTiepoint (6 values); a negative vertical resolution
// (a transformation's y term positive, or a negative pixel scale) makes the
// first row the southernmost; PixelIsArea puts the nodes half a pixel in
// from the tie point.  And the GeoKey directory's header.  Plain values in:
// no libtiff here.
#ifndef DRAVIN_IMPORT_GEOTIFF_GEOREF_H
#define DRAVIN_IMPORT_GEOTIFF_GEOREF_H

#include <cstdint>

#include "outcome.h"

namespace dravin::import {

// An image's georeferencing tags, each null with count 0 where absent.
struct GeoTags {
    const double *matrix = nullptr;     // ModelTransformation
    std::uint32_t matrixCount = 0;
    const double *pixelScale = nullptr;  // ModelPixelScale
    std::uint32_t pixelScaleCount = 0;
    const double *tiepoint = nullptr;    // ModelTiepoint
    std::uint32_t tiepointCount = 0;
    bool pixelIsArea = false;            // GTRasterTypeGeoKey 1
};

// The nodes of an image: (west + column * lonStep, south + row * latStep)
// for rows from the south; bottomUp when the image's first row is the
// southernmost.
struct NodeLattice {
    double west, south, lonStep, latStep;
    bool bottomUp;
};

// The nodes of a width x length image.  Damaged, saying why, where the
// tags are missing or of the wrong count, the transformation rotates, a
// value is not finite, the resolution is not positive eastward or is zero
// northward, or the extent is not finite.
Outcome nodeLattice(const GeoTags &tags, std::uint32_t width, std::uint32_t length, NodeLattice *out);

// The GeoKey directory's header (count shorts at keys): a whole number of
// four-short entries, at least the header's, and key directory version 1.
// Damaged, saying why, otherwise.
Outcome geoKeyDirectory(const std::uint16_t *keys, std::uint32_t count);

}  // namespace dravin::import

#endif
