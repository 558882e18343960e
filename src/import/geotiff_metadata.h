// The GDAL metadata of a GeoTIFF offset grid (the XML of tag 42112): its
// items, and which samples hold the two offsets in which unit and sign, as
// PROJ reads them.  Text in, values out: no libtiff here.
#ifndef DRAVIN_IMPORT_GEOTIFF_METADATA_H
#define DRAVIN_IMPORT_GEOTIFF_METADATA_H

#include <string>
#include <vector>

#include "outcome.h"

namespace dravin::import {

// One item: its name, the sample it belongs to (-1: the whole image), its
// value, the XML's entities decoded.
struct MetadataItem {
    std::string name;
    int sample;
    std::string value;
};

// The text of XML with its five entities decoded in one pass, so that an
// escaped entity stays one: "&amp;amp;" is "&amp;".
std::string unescapeXml(const std::string &text);

// The <Item> elements of the metadata, in order; a cut element ends them.
std::vector<MetadataItem> metadataItems(const std::string &xml);

// The first item of that name and sample, or null.
const MetadataItem *findItem(const std::vector<MetadataItem> &items, const char *name, int sample);

// Which samples hold the two offsets, their unit and the sign of the
// longitude offset.
struct OffsetSamples {
    int lat = 0, lon = 1;
    double unitDegrees = 1.0 / 3600.0;
    bool lonWest = false;
};

// The offsets' samples from the items (DESCRIPTION, UNITTYPE,
// positive_value), for an image of samplesPerPixel samples; damaged with
// the reason where they can't be used.
Outcome offsetSamples(const std::vector<MetadataItem> &items, int samplesPerPixel, OffsetSamples *samples);

}  // namespace dravin::import

#endif
