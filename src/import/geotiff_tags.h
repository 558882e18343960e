// The numbers of the TIFF tags a GeoTIFF offset grid is read by, for each
// decoder that hands its images to geotiff_images.h.
#ifndef DRAVIN_IMPORT_GEOTIFF_TAGS_H
#define DRAVIN_IMPORT_GEOTIFF_TAGS_H

namespace dravin::import::tiff_tags {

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

}  // namespace dravin::import::tiff_tags

#endif
