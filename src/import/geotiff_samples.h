// The samples of a GeoTIFF offset grid's image and the offsets they hold,
// as PROJ reads them: 16- and 32-bit integers, float32 or float64, each
// offset the sample times its scale plus its offset, computed in double and
// held as float.  Plain values in (raw samples in host byte order, the GDAL
// metadata's items and the GDAL_NODATA tag's text): no libtiff here.
#ifndef DRAVIN_IMPORT_GEOTIFF_SAMPLES_H
#define DRAVIN_IMPORT_GEOTIFF_SAMPLES_H

#include <cstddef>
#include <string>
#include <vector>

#include "geotiff_metadata.h"
#include "outcome.h"

namespace dravin::import {

enum class SampleType { int16, uint16, int32, uint32, float32, float64 };

// The type of a SampleFormat (1 unsigned, 2 signed, 3 floating point) and
// BitsPerSample; damaged, naming both, for any other pair.
Outcome sampleType(unsigned sampleFormat, unsigned bitsPerSample, SampleType *type);

// The bytes of one sample.
std::size_t sampleBytes(SampleType type);

// How an image's two offsets come from its samples.
struct SampleRule {
    SampleType type = SampleType::float32;
    double scale[2] = {1.0, 1.0};   // the latitude offset's, the longitude offset's
    double offset[2] = {0.0, 0.0};
    bool hasNodata = false;
    float nodata = 0.0f;
};

// The rule of an image whose offsets are samples lat and lon: the scale
// and offset of each from the items of role "scale" and "offset" on its
// sample (1 and 0 where absent), the nodata value from the GDAL_NODATA
// tag's text ("" where absent).  Damaged, with the item, where a scale,
// offset or nodata value is not a finite number.
Outcome sampleRule(const std::vector<MetadataItem> &items, const std::string &nodataText, int lat, int lon,
                   SampleType type, SampleRule *rule);

// Offset which (0 latitude, 1 longitude) of the raw sample at p into *out:
// float(sample * scale + offset).  False where the sample holds no data
// (NaN, or equal as float to the nodata value), where PROJ shifts by the
// sample itself, unscaled, or gives no number.
bool offsetValue(const SampleRule &rule, int which, const unsigned char *p, float *out);
// The same of a sample given in double (every type's values are doubles).
bool offsetOf(const SampleRule &rule, int which, double sample, float *out);

// Why an image with no data at its row (from the first) and column is
// refused.
Outcome noDataAt(std::uint32_t row, std::uint32_t column);

}  // namespace dravin::import

#endif
