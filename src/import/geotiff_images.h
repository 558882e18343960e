// A GeoTIFF offset grid from its images as a TIFF decoder gives them (the
// tags that matter and, when asked, two samples of an image): which images
// are subgrids, their lattice, offsets, systems and nesting, with every
// check and limit on the way.  libtiff decodes for the native reader
// (geotiff_reader.cpp), a JavaScript reader for the browser's import
// module; both give the same subgrids from the same file.
#ifndef DRAVIN_IMPORT_GEOTIFF_IMAGES_H
#define DRAVIN_IMPORT_GEOTIFF_IMAGES_H

#include <cstdint>
#include <string>
#include <vector>

#include "geotiff_metadata.h"
#include "geotiff_samples.h"
#include "grid_import.h"

namespace dravin::import {

// The tags of one image, each with libtiff's default where absent (and
// Photometric MinIsBlack, as PROJ takes it).  A tag of another type than
// the one named is taken as absent, as a forged file may give one.
struct TiffTags {
    bool hasSize = false;  // ImageWidth and ImageLength
    std::uint32_t width = 0, length = 0;
    std::uint16_t bitsPerSample = 1, sampleFormat = 1, samplesPerPixel = 1;
    std::uint16_t photometric = 1, compression = 1;
    bool separatePlanes = false;          // PlanarConfiguration 2
    bool tiled = false;                   // TileWidth given
    std::uint32_t tileWidth = 0, tileLength = 0;
    std::uint32_t rowsPerStrip = 0xffffffffu;
    std::uint32_t subfileType = 0;        // NewSubfileType
    std::vector<double> matrix;           // ModelTransformation, doubles
    std::vector<double> pixelScale;       // ModelPixelScale, doubles
    std::vector<double> tiepoint;         // ModelTiepoint, doubles
    std::vector<std::uint16_t> geoKeys;   // GeoKeyDirectory, shorts
    bool hasGeoAscii = false;
    std::string geoAscii;                 // GeoAsciiParams
    std::string gdalMetadata;             // the GDAL metadata's XML, "" where absent
    std::string gdalNodata;               // GDAL_NODATA's text, "" where absent
};

// The images of one file, in order, from a decoder.
class TiffImages {
public:
    virtual ~TiffImages() = default;
    // The next image's tags, the first image's at the first call.  False at
    // the end of the chain, and false with *why damaged, its text the
    // decoder's reason, where the next directory does not read.
    virtual bool next(TiffTags *tags, Outcome *why) = 0;
    // The current image's two offset samples (samples.lat, samples.lon)
    // into s->latShift and s->lonShift as offsetValue() (geotiff_samples.h)
    // makes them of the rule, rows from the south (the image's first row is
    // the northernmost, or the southernmost where bottomUp); s holds its
    // lattice.  Damaged with the decoder's reason where they do not read,
    // and with noDataAt()'s at the first node holding no data.
    virtual Outcome pixels(const TiffTags &tags, const OffsetSamples &samples, const SampleRule &rule, bool bottomUp,
                           Subgrid *s) = 0;
    // The file's size in bytes.
    virtual std::uint64_t fileSize() const = 0;
};

// The source of the file's images: every image read and checked in turn,
// the skipped ones left unread, each subgrid's pixels asked for only once
// its size is known to fit the limits and the file.  Damaged or too large
// with the reason, "GeoTIFF: image N: ..." where an image gives it.
Outcome readGeoTiffImages(TiffImages *images, const ReadLimits &limits, SourceGrid *out);

// A decoded plane of width x length samples, each in double, rows as the
// image stores them, into one offset's shifts (which: 0 latitude, 1
// longitude), rows from the south, as TiffImages::pixels() gives them.
Outcome planeOffsets(const std::vector<double> &plane, std::uint32_t width, std::uint32_t length, bool bottomUp,
                     const SampleRule &rule, int which, std::vector<float> *shifts);

}  // namespace dravin::import

#endif
