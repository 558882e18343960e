// The GDAL metadata of a GeoTIFF offset grid (the XML of tag 42112): its
// items, and which samples hold the two offsets in which unit and sign, as
// PROJ reads them.  Text in, values out: no libtiff here.
#ifndef DRAVIN_IMPORT_GEOTIFF_METADATA_H
#define DRAVIN_IMPORT_GEOTIFF_METADATA_H

#include <cstdint>
#include <string>
#include <vector>

#include "outcome.h"

namespace dravin::import {

// One item: its name, the sample it belongs to (-1: the whole image), its
// value and its role ("" where it has none), the XML's entities decoded.
struct MetadataItem {
    std::string name;
    int sample;
    std::string value;
    std::string role;
};

// The text of XML with its five entities decoded in one pass, so that an
// escaped entity stays one: "&amp;amp;" is "&amp;".
std::string unescapeXml(const std::string &text);

// The <Item> elements of the metadata, in order; a cut element ends them.
std::vector<MetadataItem> metadataItems(const std::string &xml);

// The last item of that name and sample (a later one replaces an earlier
// one, as in PROJ), or null.
const MetadataItem *findItem(const std::vector<MetadataItem> &items, const char *name, int sample);

// Which samples hold the two offsets, their unit and the sign of the
// longitude offset.  PROJ carries them from one image to the next: an
// image that does not name its offsets, their unit or their sign takes the
// previous image's (at first the latitude offset in sample 0, the
// longitude offset in sample 1, arc-seconds, positive east).
struct OffsetSamples {
    int lat = 0, lon = 1;
    double unitDegrees = 1.0 / 3600.0;
    bool lonWest = false;
};

// Whether an image (its items, NewSubfileType and samples per pixel) is a
// subgrid, and its offsets in *carried, as PROJ decides it image by image.
// An image after the first is skipped (*skip) when it is neither a
// full-resolution image nor a page (an overview, a mask), has fewer than
// two samples, or describes its samples (DESCRIPTION) without naming
// either offset (an image of accuracies); the first image is refused for
// any of these.  positive_value counts only on a sample described as
// longitude_offset.  Damaged, with the reason: one offset named without
// the other, offsets outside the image's samples, the two in different
// units (UNITTYPE), a unit other than arc-second, degree or radian, a
// positive_value other than east or west.
Outcome offsetSamples(const std::vector<MetadataItem> &items, std::uint32_t subfileType, int samplesPerPixel,
                      bool first, OffsetSamples *carried, bool *skip);

}  // namespace dravin::import

#endif
