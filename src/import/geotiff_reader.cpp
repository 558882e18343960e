// PROJ's GeoTIFF grids of horizontal offsets, read with libtiff: which
// images are subgrids and which of their samples hold the offsets, in what
// unit and sign, as geotiff_metadata.h says; the offsets from the samples
// as geotiff_samples.h says; where the nodes lie as geotiff_georef.h says;
// nested by name and extent as nest_by_extent.h says.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <tiffio.h>

#include "geotiff_georef.h"
#include "geotiff_metadata.h"
#include "geotiff_pixels.h"
#include "grid_tag.h"
#include "nest_by_extent.h"
#include "source_readers.h"
#include "tiff_memory.h"

namespace dravin::import {
namespace {

constexpr ttag_t kPixelScaleTag = 33550;
constexpr ttag_t kTiepointTag = 33922;
constexpr ttag_t kGeoKeyDirectoryTag = 34735;
constexpr ttag_t kGeoAsciiParamsTag = 34737;
constexpr ttag_t kTransformationTag = 34264;
constexpr ttag_t kGdalMetadataTag = 42112;
constexpr ttag_t kGdalNodataTag = 42113;
constexpr unsigned kModelTypeKey = 1024;
constexpr unsigned kRasterTypeKey = 1025;
constexpr unsigned kProjectedCrsKey = 3072;
constexpr unsigned kModelGeographic = 2;
constexpr unsigned kGeodeticCrsKey = 2048;
constexpr unsigned kGeodeticCitationKey = 2049;
constexpr unsigned kUserDefined = 32767;
constexpr unsigned kPixelIsArea = 1;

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

// A GeoKey's value stored in the directory itself; false when absent.
bool geoKey(TIFF *tif, unsigned key, unsigned *value)
{
    std::uint32_t count = 0;
    void *data = nullptr;
    if (!tagValues(tif, kGeoKeyDirectoryTag, TIFF_SHORT, &count, &data) || count < 4)
        return false;
    const std::uint16_t *k = static_cast<const std::uint16_t *>(data);
    const std::uint32_t keys = k[3];
    for (std::uint32_t i = 0; i < keys && 4 + 4 * i + 3 < count; ++i) {
        const std::uint16_t *e = k + 4 + 4 * i;
        if (e[0] == key && e[1] == 0) {
            *value = e[3];
            return true;
        }
    }
    return false;
}

// A GeoKey's text, held in GeoAsciiParams (each text ends in '|');
// false when absent or out of the tag's bounds.
bool geoKeyText(TIFF *tif, unsigned key, std::string *text)
{
    std::uint32_t count = 0, asciiCount = 0;
    void *data = nullptr, *ascii = nullptr;
    if (!tagValues(tif, kGeoKeyDirectoryTag, TIFF_SHORT, &count, &data) || count < 4 ||
        !tagValues(tif, kGeoAsciiParamsTag, TIFF_ASCII, &asciiCount, &ascii))
        return false;
    const std::uint16_t *k = static_cast<const std::uint16_t *>(data);
    const char *chars = static_cast<const char *>(ascii);
    for (std::uint32_t i = 0; i < k[3] && 4 + 4 * i + 3 < count; ++i) {
        const std::uint16_t *e = k + 4 + 4 * i;
        if (e[0] != key || e[1] != kGeoAsciiParamsTag)
            continue;
        if (std::uint32_t{e[3]} + e[2] > asciiCount)
            return false;
        std::string t(chars + e[3], e[2]);
        while (!t.empty() && (t.back() == '|' || t.back() == '\0'))
            t.pop_back();
        *text = t;
        return !t.empty();
    }
    return false;
}

// The image's GeoKey directory, where it has one, is well formed.
Outcome geoKeysWellFormed(TIFF *tif)
{
    std::uint32_t count = 0;
    void *data = nullptr;
    if (!tagValues(tif, kGeoKeyDirectoryTag, TIFF_SHORT, &count, &data))
        return Outcome();
    return geoKeyDirectory(static_cast<const std::uint16_t *>(data), count);
}

// The georeferencing tags of the image.
GeoTags geoTags(TIFF *tif)
{
    GeoTags g;
    void *data = nullptr;
    if (tagValues(tif, kTransformationTag, TIFF_DOUBLE, &g.matrixCount, &data))
        g.matrix = static_cast<const double *>(data);
    if (tagValues(tif, kPixelScaleTag, TIFF_DOUBLE, &g.pixelScaleCount, &data))
        g.pixelScale = static_cast<const double *>(data);
    if (tagValues(tif, kTiepointTag, TIFF_DOUBLE, &g.tiepointCount, &data))
        g.tiepoint = static_cast<const double *>(data);
    unsigned rasterType = 0;
    g.pixelIsArea = geoKey(tif, kRasterTypeKey, &rasterType) && rasterType == kPixelIsArea;
    return g;
}

std::string asciiTag(TIFF *tif, ttag_t tag)
{
    std::uint32_t count = 0;
    void *data = nullptr;
    if (!tagValues(tif, tag, TIFF_ASCII, &count, &data))
        return "";
    const char *text = static_cast<const char *>(data);
    return std::string(text, strnlen(text, count));
}

// One IFD as a subgrid; *decoded, the samples' bytes of the images before
// it, grows by its own.
Outcome readImage(TIFF *tif, tiff::TiffMemory *m, const std::vector<MetadataItem> &items, const OffsetSamples &smp,
                  const ReadLimits &limits, std::int64_t nodesLeft, std::uint64_t *decodedSoFar, Subgrid *s)
{
    std::uint32_t width = 0, length = 0;
    std::uint16_t bits = 0, format = 0, samplesPerPixel = 0, planar = 0, photometric = PHOTOMETRIC_MINISBLACK,
                  compression = COMPRESSION_NONE;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length) != 1)
        return Outcome(Status::damaged, "image size missing");
    if (width < 2 || length < 2)
        return Outcome(Status::damaged, "fewer than two nodes along an axis");
    if (std::int64_t{width} * length > nodesLeft)
        return Outcome(Status::tooLarge, "more nodes than the limit");
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    SampleType type = SampleType::float32;
    if (Outcome why = sampleType(format, bits, &type); !why.ok())
        return why;
    if (photometric != PHOTOMETRIC_MINISBLACK)
        return Outcome(Status::damaged,
                       "Photometric " + std::to_string(photometric) + " (" + std::to_string(PHOTOMETRIC_MINISBLACK) +
                           ", MinIsBlack, expected)");
    if (compression == COMPRESSION_OJPEG)
        return Outcome(Status::damaged, "old-style JPEG compression");
    if (compression != COMPRESSION_NONE && !TIFFIsCODECConfigured(compression))
        return Outcome(Status::damaged, "compression " + std::to_string(compression) + " that libtiff can't decode");
    if (samplesPerPixel < 2)
        return Outcome(Status::damaged, "fewer than two samples per pixel");
    if (samplesPerPixel > kMostSamplesPerPixel)
        return Outcome(Status::damaged, "more than " + std::to_string(kMostSamplesPerPixel) + " samples per pixel");
    // What the samples take decoded, against what the file can hold, and
    // then against what a file of its size may cost.
    const std::uint64_t decoded = std::uint64_t{width} * length * samplesPerPixel * sampleBytes(type);
    const std::string pixels = std::to_string(width) + " x " + std::to_string(length) + " pixels of " +
                               std::to_string(samplesPerPixel) + " samples (" + std::to_string(decoded) + " bytes";
    if (decoded > kMostExpansion * m->size())
        return Outcome(Status::damaged, pixels + ") can't come from a file of " + std::to_string(m->size()) + " bytes");
    if (*decodedSoFar + decoded > mostDecodedBytes(m->size(), limits))
        return Outcome(Status::tooLarge,
                       pixels + (*decodedSoFar > 0 ? ", " + std::to_string(*decodedSoFar) + " before it" : "") +
                           ") from a file of " + std::to_string(m->size()) + " bytes: more than " +
                           std::to_string(kMostDecodedPerSourceByte) +
                           " times its size and 1 MiB, past what published grids compress to; --max-records N "
                           "lets the samples take 24 N bytes");
    const std::uint64_t block = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    if (block == 0 || block > kMostBlockBytes)
        return Outcome(Status::damaged, std::string(TIFFIsTiled(tif) ? "tiles" : "strips") + " of " +
                                            std::to_string(block) + " bytes (1 to " +
                                            std::to_string(kMostBlockBytes) + " expected)");

    if (Outcome why = geoKeysWellFormed(tif); !why.ok())
        return why;
    NodeLattice lattice;
    if (Outcome why = nodeLattice(geoTags(tif), width, length, &lattice); !why.ok())
        return why;
    SampleRule rule;
    if (Outcome why = sampleRule(items, asciiTag(tif, kGdalNodataTag), smp.lat, smp.lon, type, &rule); !why.ok())
        return why;
    s->west = lattice.west;
    s->south = lattice.south;
    s->lonStep = lattice.lonStep;
    s->latStep = lattice.latStep;
    s->columns = static_cast<std::int32_t>(width);
    s->rows = static_cast<std::int32_t>(length);
    s->unitDegrees = smp.unitDegrees;
    s->parent = -1;
    if (!(width < INT32_MAX && length < INT32_MAX))
        return Outcome(Status::damaged, "extent unusable");
    const bool contig = planar != PLANARCONFIG_SEPARATE;
    if (Outcome why = readPixels(tif, m, width, length, samplesPerPixel, contig, lattice.bottomUp, smp, rule, s);
        !why.ok())
        return why;
    for (std::size_t i = 0; i < s->latShift.size(); ++i) {
        if (!std::isfinite(s->latShift[i]) || !std::isfinite(s->lonShift[i]))
            return Outcome(Status::damaged, "an offset is not finite");
        if (smp.lonWest)
            s->lonShift[i] = -s->lonShift[i];
    }
    *decodedSoFar += decoded;
    return Outcome();
}

std::uint16_t samplesPerPixel(TIFF *tif)
{
    std::uint16_t n = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &n);
    return n;
}

// Whether the image's CRS is geographic, from its GeoKeys (ok when they
// don't say); damaged, saying why, when not.  The tie points of a
// projected CRS are metres or feet, which read as degrees would put the
// grid anywhere.
Outcome geographic(TIFF *tif)
{
    unsigned model = 0, projected = 0;
    const bool hasModel = geoKey(tif, kModelTypeKey, &model);
    const bool hasProjected = geoKey(tif, kProjectedCrsKey, &projected);
    if ((!hasModel || model == kModelGeographic) && !hasProjected)
        return Outcome();
    std::string text = "its CRS is not geographic (";
    if (hasModel)
        text += "GTModelTypeGeoKey " + std::to_string(model) +
                (model == 1 ? ", projected" : model == 3 ? ", geocentric" : "") + (hasProjected ? ", " : "");
    if (hasProjected)
        text += "ProjectedCSTypeGeoKey " + std::to_string(projected);
    return Outcome(Status::damaged, text + "): offsets are read on latitudes and longitudes, and its tie points "
                                           "and pixel scale are not degrees");
}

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

    SourceGrid grid;
    Outcome why;
    std::int64_t nodes = 0;
    std::uint64_t decoded = 0;  // the samples of the images read so far
    int directory = 0;
    OffsetSamples samples;  // carried from image to image
    std::vector<std::string> gridNames, parentNames;  // per subgrid, "" where absent
    do {
        ++directory;
        if (directory > limits.maxSubgrids) {
            why = Outcome(Status::tooLarge, "more images than the limit of " + std::to_string(limits.maxSubgrids));
            break;
        }
        std::uint32_t subfile = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SUBFILETYPE, &subfile);
        const std::vector<MetadataItem> items = metadataItems(asciiTag(tif, kGdalMetadataTag));
        bool skip = false;
        why = offsetSamples(items, subfile, samplesPerPixel(tif), directory == 1, &samples, &skip);
        if (!why.ok()) {
            why.text = "image " + std::to_string(directory) + ": " + why.text;
            break;
        }
        if (skip) {
            m.complaint.clear();
            continue;  // an overview, a mask, an image of other values
        }
        Subgrid s;
        const MetadataItem *name = findItem(items, "grid_name", -1);
        const MetadataItem *parentName = findItem(items, "parent_grid_name", -1);
        gridNames.push_back(name != nullptr ? name->value : "");
        parentNames.push_back(parentName != nullptr ? parentName->value : "");
        s.name = name != nullptr ? name->value : "image " + std::to_string(directory);
        if (why = geographic(tif); !why.ok()) {
            why.text = "image " + std::to_string(directory) + ": " + why.text;
            break;
        }
        why = readImage(tif, &m, items, samples, limits, limits.maxNodes - nodes, &decoded, &s);
        if (!why.ok()) {
            why.text = "image " + std::to_string(directory) + ": " + why.text;
            break;
        }
        if (grid.subgrids.empty()) {
            // A user-defined system goes by its citation.
            unsigned crs = 0;
            std::string citation;
            // The code (GeoTIFF's codes are EPSG's), and the citation as
            // the name where there is one.
            if (geoKey(tif, kGeodeticCrsKey, &crs) && crs != kUserDefined) {
                grid.sourceName = "EPSG:" + std::to_string(crs);
                grid.sourceEpsg = crs <= kMostEpsgCode ? static_cast<int>(crs) : 0;
            }
            if (geoKeyText(tif, kGeodeticCitationKey, &citation) && !citation.empty())
                grid.sourceName = citation;
            if (const MetadataItem *t = findItem(items, "target_crs_epsg_code", -1)) {
                grid.targetName = "EPSG:" + t->value;
                char *end = nullptr;
                const long code = std::strtol(t->value.c_str(), &end, 10);
                if (end != t->value.c_str() && *end == '\0' && code > 0 && code <= kMostEpsgCode)
                    grid.targetEpsg = static_cast<int>(code);
            }
        }
        nodes += std::int64_t{s.rows} * s.columns;
        grid.subgrids.push_back(std::move(s));
        m.complaint.clear();
    } while (TIFFReadDirectory(tif) == 1);
    // The end of the chain, or a directory that does not read.
    if (why.ok() && m.complaint.any())
        why = Outcome(Status::damaged,
                      "image " + std::to_string(directory + 1) + " unreadable (" + m.complaint.text + ")");
    if (!why.ok()) {
        why.text = "GeoTIFF: " + why.text;
        return why;
    }
    if (grid.subgrids.empty())
        return Outcome(Status::damaged, "GeoTIFF: no image");
    nestSubgrids(&grid, gridNames, parentNames);
    *out = std::move(grid);
    return Outcome();
}

}  // namespace dravin::import
