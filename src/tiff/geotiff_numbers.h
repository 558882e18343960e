// The numbers of a GeoTIFF offset grid: the TIFF tags it is read and
// written by, the GeoKeys and their values.  One list for the reader's
// decoders (libtiff's and the browser's) and the writer.
#ifndef DRAVIN_TIFF_GEOTIFF_NUMBERS_H
#define DRAVIN_TIFF_GEOTIFF_NUMBERS_H

#include <cstdint>

namespace dravin::geotiff {

// TIFF tags, baseline and GeoTIFF's and GDAL's.
constexpr unsigned kSubfileType = 254;
constexpr unsigned kImageWidth = 256;
constexpr unsigned kImageLength = 257;
constexpr unsigned kBitsPerSample = 258;
constexpr unsigned kCompression = 259;
constexpr unsigned kPhotometric = 262;
constexpr unsigned kSamplesPerPixel = 277;
constexpr unsigned kRowsPerStrip = 278;
constexpr unsigned kPlanarConfig = 284;
constexpr unsigned kTileWidth = 322;
constexpr unsigned kTileLength = 323;
constexpr unsigned kSampleFormat = 339;
constexpr unsigned kPixelScale = 33550;
constexpr unsigned kTiepoint = 33922;
constexpr unsigned kModelTransformation = 34264;
constexpr unsigned kGeoKeyDirectory = 34735;
constexpr unsigned kGeoAsciiParams = 34737;
constexpr unsigned kGdalMetadata = 42112;
constexpr unsigned kGdalNodata = 42113;

// Tag values.
constexpr std::uint16_t kMinIsBlack = 1;  // Photometric
constexpr std::uint16_t kOldJpeg = 6;     // Compression

// GeoKeys.
constexpr std::uint16_t kModelTypeKey = 1024;
constexpr std::uint16_t kRasterTypeKey = 1025;
constexpr std::uint16_t kGeodeticCrsKey = 2048;
constexpr std::uint16_t kGeodeticCitationKey = 2049;
constexpr std::uint16_t kAngularUnitsKey = 2054;
constexpr std::uint16_t kProjectedCrsKey = 3072;

// GeoKey values.
constexpr std::uint16_t kModelGeographic = 2;  // GTModelTypeGeoKey
constexpr std::uint16_t kPixelIsArea = 1;      // GTRasterTypeGeoKey
constexpr std::uint16_t kPixelIsPoint = 2;
constexpr std::uint16_t kDegree = 9102;        // GeogAngularUnitsGeoKey
constexpr std::uint16_t kUserDefined = 32767;

}  // namespace dravin::geotiff

#endif
