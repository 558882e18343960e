// The GeoTIFF reader on libtiff: libtiff decodes the tags and pixels of
// each image, geotiff_images.h makes the subgrids of them.
#include <cstdint>
#include <cstring>
#include <string>

#include <tiffio.h>

#include "geotiff_images.h"
#include "geotiff_pixels.h"
#include "geotiff_numbers.h"
#include "source_readers.h"
#include "tiff_memory.h"

namespace dravin::import {
namespace {

constexpr ttag_t kPixelScaleTag = geotiff::kPixelScale;
constexpr ttag_t kTiepointTag = geotiff::kTiepoint;
constexpr ttag_t kGeoKeyDirectoryTag = geotiff::kGeoKeyDirectory;
constexpr ttag_t kGeoAsciiParamsTag = geotiff::kGeoAsciiParams;
constexpr ttag_t kTransformationTag = geotiff::kModelTransformation;
constexpr ttag_t kGdalMetadataTag = geotiff::kGdalMetadata;
constexpr ttag_t kGdalNodataTag = geotiff::kGdalNodata;

// A tag's values, however the tag is registered: libtiff makes an
// anonymous field (a 32-bit count and the values) for a tag it doesn't
// know, but another library in the process, PROJ for one, may have
// registered the same GeoTIFF and GDAL tags with a 16-bit count or none.
// The values must be of the type given: a forged file may give a tag
// another type, and libtiff then hands out values of that type.
bool tagValues(TIFF *tif, ttag_t tag, TIFFDataType type, std::uint32_t *count, void **data)
{
    const TIFFField *f = TIFFFindField(tif, tag, TIFF_ANY);
    if (f == nullptr || TIFFFieldDataType(f) != type)
        return false;
    void *p = nullptr;
    if (TIFFFieldPassCount(f)) {
        if (TIFFFieldReadCount(f) == TIFF_VARIABLE2) {
            std::uint32_t n = 0;
            if (TIFFGetField(tif, tag, &n, &p) != 1)
                return false;
            *count = n;
        } else {
            std::uint16_t n = 0;
            if (TIFFGetField(tif, tag, &n, &p) != 1)
                return false;
            *count = n;
        }
    } else {
        if (TIFFGetField(tif, tag, &p) != 1 || p == nullptr)
            return false;
        if (TIFFFieldDataType(f) == TIFF_ASCII)
            *count = static_cast<std::uint32_t>(std::strlen(static_cast<const char *>(p)));
        else if (TIFFFieldReadCount(f) > 0)
            *count = static_cast<std::uint32_t>(TIFFFieldReadCount(f));
        else
            return false;
    }
    *data = p;
    return p != nullptr;
}

bool doublesTag(TIFF *tif, ttag_t tag, std::uint32_t *count, const double **values)
{
    void *data = nullptr;
    if (!tagValues(tif, tag, TIFF_DOUBLE, count, &data))
        return false;
    *values = static_cast<const double *>(data);
    return true;
}

// An image's tags, as geotiff_images.h takes them.
TiffTags imageTags(TIFF *tif)
{
    TiffTags t;
    t.hasSize = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width) == 1 &&
                TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.length) == 1;
    std::uint16_t planar = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &t.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SUBFILETYPE, &t.subfileType);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
    t.separatePlanes = planar == PLANARCONFIG_SEPARATE;
    t.tiled = TIFFIsTiled(tif) != 0;
    if (t.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &t.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &t.tileLength);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &t.rowsPerStrip);
    }
    const double *values = nullptr;
    std::uint32_t count = 0;
    if (doublesTag(tif, kTransformationTag, &count, &values))
        t.matrix.assign(values, values + count);
    if (doublesTag(tif, kPixelScaleTag, &count, &values))
        t.pixelScale.assign(values, values + count);
    if (doublesTag(tif, kTiepointTag, &count, &values))
        t.tiepoint.assign(values, values + count);
    void *data = nullptr;
    if (tagValues(tif, kGeoKeyDirectoryTag, TIFF_SHORT, &count, &data)) {
        const std::uint16_t *keys = static_cast<const std::uint16_t *>(data);
        t.geoKeys.assign(keys, keys + count);
    }
    if (tagValues(tif, kGeoAsciiParamsTag, TIFF_ASCII, &count, &data)) {
        t.hasGeoAscii = true;
        t.geoAscii.assign(static_cast<const char *>(data), count);
    }
    if (tagValues(tif, kGdalMetadataTag, TIFF_ASCII, &count, &data)) {
        const char *text = static_cast<const char *>(data);
        t.gdalMetadata.assign(text, strnlen(text, count));
    }
    if (tagValues(tif, kGdalNodataTag, TIFF_ASCII, &count, &data)) {
        const char *text = static_cast<const char *>(data);
        t.gdalNodata.assign(text, strnlen(text, count));
    }
    return t;
}

// The file's images through libtiff.
class LibtiffImages : public TiffImages {
public:
    LibtiffImages(TIFF *tif, tiff::TiffMemory *m) : tif_(tif), m_(m) {}
    bool next(TiffTags *tags, Outcome *why) override
    {
        m_->complaint.clear();
        if (started_ && TIFFReadDirectory(tif_) != 1) {
            if (m_->complaint.any())
                *why = Outcome(Status::damaged, m_->complaint.text);
            return false;
        }
        started_ = true;
        *tags = imageTags(tif_);
        return true;
    }
    Outcome pixels(const TiffTags &t, const OffsetSamples &samples, const SampleRule &rule, bool bottomUp,
                   Subgrid *s) override
    {
        if (t.compression != COMPRESSION_NONE && !TIFFIsCODECConfigured(t.compression))
            return Outcome(Status::damaged,
                           "compression " + std::to_string(t.compression) + " that libtiff can't decode");
        return readPixels(tif_, m_, t.width, t.length, t.samplesPerPixel, !t.separatePlanes, bottomUp, samples, rule,
                          s);
    }
    std::uint64_t fileSize() const override { return m_->size(); }

private:
    TIFF *tif_;
    tiff::TiffMemory *m_;
    bool started_ = false;
};

}  // namespace

Outcome readGeoTiff(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    // No single allocation in libtiff beyond what the file's size allows
    // decoded, whatever the tags claim.
    tiff::TiffMemory m(bytes, size);
    const std::uint64_t most = kMostExpansion * (std::uint64_t{size} + 4096);
    TIFF *tif = m.open(static_cast<tmsize_t>(most < (std::uint64_t{1} << 40) ? most : (std::uint64_t{1} << 40)));
    if (tif == nullptr)
        return Outcome(m.complaint.any() ? m.complaint.status : Status::damaged,
                       "GeoTIFF: " + (m.complaint.any() ? m.complaint.text : std::string("not a readable TIFF file")));

    LibtiffImages images(tif, &m);
    return readGeoTiffImages(&images, limits, out);
}

}  // namespace dravin::import
