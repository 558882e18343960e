// PROJ's GeoTIFF grids of horizontal offsets from their decoded images:
// which images are subgrids and which of their samples hold the offsets,
// in what unit and sign, as geotiff_metadata.h says; the offsets from the
// samples as geotiff_samples.h says; where the nodes lie as
// geotiff_georef.h says; nested by name and extent as nest_by_extent.h
// says.
#include "geotiff_images.h"

#include <cmath>
#include <cstdlib>

#include "geotiff_georef.h"
#include "geotiff_numbers.h"
#include "grid_tag.h"
#include "nest_by_extent.h"

namespace dravin::import {
namespace {

using namespace geotiff;
constexpr unsigned kGeoAsciiParamsTag = kGeoAsciiParams;
constexpr std::uint64_t kSmallTilePixels = 256 * 256;

// A tile never needs more pixels than the image, or than a common 256 x
// 256 tile of a small one: a forged tile size must not size what a
// decoder takes for a tile.
bool tileFits(const TiffTags &t)
{
    const std::uint64_t imagePixels = std::uint64_t{t.width} * t.length;
    return !t.tiled ||
           std::uint64_t{t.tileWidth} * t.tileLength <= (imagePixels > kSmallTilePixels ? imagePixels : kSmallTilePixels);
}

// A GeoKey's value stored in the directory itself; false when absent.
bool geoKey(const TiffTags &t, unsigned key, unsigned *value)
{
    const std::vector<std::uint16_t> &k = t.geoKeys;
    if (k.size() < 4)
        return false;
    const std::size_t keys = k[3];
    for (std::size_t i = 0; i < keys && 4 + 4 * i + 3 < k.size(); ++i) {
        const std::uint16_t *e = k.data() + 4 + 4 * i;
        if (e[0] == key && e[1] == 0) {
            *value = e[3];
            return true;
        }
    }
    return false;
}

// A GeoKey's text, held in GeoAsciiParams (each text ends in '|');
// false when absent or out of the tag's bounds.
bool geoKeyText(const TiffTags &t, unsigned key, std::string *text)
{
    const std::vector<std::uint16_t> &k = t.geoKeys;
    if (k.size() < 4 || !t.hasGeoAscii)
        return false;
    for (std::size_t i = 0; i < k[3] && 4 + 4 * i + 3 < k.size(); ++i) {
        const std::uint16_t *e = k.data() + 4 + 4 * i;
        if (e[0] != key || e[1] != kGeoAsciiParamsTag)
            continue;
        if (std::size_t{e[3]} + e[2] > t.geoAscii.size())
            return false;
        std::string s(t.geoAscii.data() + e[3], e[2]);
        while (!s.empty() && (s.back() == '|' || s.back() == '\0'))
            s.pop_back();
        *text = s;
        return !s.empty();
    }
    return false;
}

// The bytes of one strip or tile decoded, as libtiff counts them; 0 where
// there are none, UINT64_MAX where its pixels alone pass kMostBlockBytes.
std::uint64_t blockBytes(const TiffTags &t, std::size_t sampleBytes)
{
    const std::uint64_t rows = t.rowsPerStrip < t.length ? t.rowsPerStrip : t.length;
    const std::uint64_t pixels = t.tiled ? std::uint64_t{t.tileWidth} * t.tileLength : t.width * rows;
    if (pixels > kMostBlockBytes)
        return UINT64_MAX;
    return pixels * (t.separatePlanes ? 1 : t.samplesPerPixel) * sampleBytes;
}

// One image as a subgrid: its size against the limits and the file, its
// samples and lattice, then its pixels.  *decoded, the samples' bytes of
// the images before it, grows by its own.
Outcome readImage(TiffImages *images, const TiffTags &t, const std::vector<MetadataItem> &items,
                  const OffsetSamples &smp, const ReadLimits &limits, std::int64_t nodesLeft, std::uint64_t *decodedSoFar,
                  Subgrid *s)
{
    const std::uint32_t width = t.width, length = t.length;
    const std::uint16_t samplesPerPixel = t.samplesPerPixel;
    const std::uint64_t fileSize = images->fileSize();
    if (!t.hasSize)
        return Outcome(Status::damaged, "image size missing");
    if (width < 2 || length < 2)
        return Outcome(Status::damaged, "fewer than two nodes along an axis");
    if (std::int64_t{width} * length > nodesLeft)
        return Outcome(Status::tooLarge, "more nodes than the limit");
    SampleType type = SampleType::float32;
    if (Outcome why = sampleType(t.sampleFormat, t.bitsPerSample, &type); !why.ok())
        return why;
    if (t.photometric != kMinIsBlack)
        return Outcome(Status::damaged, "Photometric " + std::to_string(t.photometric) + " (" +
                                            std::to_string(kMinIsBlack) + ", MinIsBlack, expected)");
    if (t.compression == kOldJpeg)
        return Outcome(Status::damaged, "old-style JPEG compression");
    if (samplesPerPixel < 2)
        return Outcome(Status::damaged, "fewer than two samples per pixel");
    if (samplesPerPixel > kMostSamplesPerPixel)
        return Outcome(Status::damaged, "more than " + std::to_string(kMostSamplesPerPixel) + " samples per pixel");
    // What the samples take decoded, against what the file can hold, and
    // then against what a file of its size may cost.
    const std::uint64_t decoded = std::uint64_t{width} * length * samplesPerPixel * sampleBytes(type);
    const std::string pixels = std::to_string(width) + " x " + std::to_string(length) + " pixels of " +
                               std::to_string(samplesPerPixel) + " samples (" + std::to_string(decoded) + " bytes";
    if (decoded > kMostExpansion * fileSize)
        return Outcome(Status::damaged, pixels + ") can't come from a file of " + std::to_string(fileSize) + " bytes");
    if (*decodedSoFar + decoded > mostDecodedBytes(fileSize, limits))
        return Outcome(Status::tooLarge,
                       pixels + (*decodedSoFar > 0 ? ", " + std::to_string(*decodedSoFar) + " before it" : "") +
                           ") from a file of " + std::to_string(fileSize) + " bytes: more than " +
                           std::to_string(kMostDecodedPerSourceByte) +
                           " times its size and 1 MiB, past what published grids compress to; --max-records N "
                           "lets the samples take 24 N bytes");
    const std::uint64_t block = blockBytes(t, sampleBytes(type));
    if (block == 0 || block > kMostBlockBytes)
        return Outcome(Status::damaged, std::string(t.tiled ? "tiles" : "strips") + " of " +
                                            (block == UINT64_MAX ? "more than " + std::to_string(kMostBlockBytes)
                                                                 : std::to_string(block)) +
                                            " bytes (1 to " + std::to_string(kMostBlockBytes) + " expected)");

    if (!t.geoKeys.empty())
        if (Outcome why = geoKeyDirectory(t.geoKeys.data(), static_cast<std::uint32_t>(t.geoKeys.size()));
            !why.ok())
            return why;
    GeoTags g;
    g.matrix = t.matrix.empty() ? nullptr : t.matrix.data();
    g.matrixCount = static_cast<std::uint32_t>(t.matrix.size());
    g.pixelScale = t.pixelScale.empty() ? nullptr : t.pixelScale.data();
    g.pixelScaleCount = static_cast<std::uint32_t>(t.pixelScale.size());
    g.tiepoint = t.tiepoint.empty() ? nullptr : t.tiepoint.data();
    g.tiepointCount = static_cast<std::uint32_t>(t.tiepoint.size());
    unsigned rasterType = 0;
    g.pixelIsArea = geoKey(t, kRasterTypeKey, &rasterType) && rasterType == kPixelIsArea;
    NodeLattice lattice;
    if (Outcome why = nodeLattice(g, width, length, &lattice); !why.ok())
        return why;
    SampleRule rule;
    if (Outcome why = sampleRule(items, t.gdalNodata, smp.lat, smp.lon, type, &rule); !why.ok())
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
    if (!tileFits(t))
        return Outcome(Status::damaged, "tile larger than the image");
    if (Outcome why = images->pixels(t, smp, rule, lattice.bottomUp, s); !why.ok())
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

// Whether the image's CRS is geographic, from its GeoKeys (ok when they
// don't say); damaged, saying why, when not.  The tie points of a
// projected CRS are metres or feet, which read as degrees would put the
// grid anywhere.
Outcome geographic(const TiffTags &t)
{
    unsigned model = 0, projected = 0;
    const bool hasModel = geoKey(t, kModelTypeKey, &model);
    const bool hasProjected = geoKey(t, kProjectedCrsKey, &projected);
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

// The two systems, from the first subgrid's image.  A user-defined system
// goes by its citation.
void systems(const TiffTags &t, const std::vector<MetadataItem> &items, SourceGrid *grid)
{
    unsigned crs = 0;
    std::string citation;
    // The code (GeoTIFF's codes are EPSG's), and the citation as the name
    // where there is one.
    if (geoKey(t, kGeodeticCrsKey, &crs) && crs != kUserDefined) {
        grid->sourceName = "EPSG:" + std::to_string(crs);
        grid->sourceEpsg = crs <= kMostEpsgCode ? static_cast<int>(crs) : 0;
    }
    if (geoKeyText(t, kGeodeticCitationKey, &citation) && !citation.empty())
        grid->sourceName = citation;
    if (const MetadataItem *target = findItem(items, "target_crs_epsg_code", -1)) {
        grid->targetName = "EPSG:" + target->value;
        char *end = nullptr;
        const long code = std::strtol(target->value.c_str(), &end, 10);
        if (end != target->value.c_str() && *end == '\0' && code > 0 && code <= kMostEpsgCode)
            grid->targetEpsg = static_cast<int>(code);
    }
}

Outcome atImage(int image, Outcome why)
{
    why.text = "image " + std::to_string(image) + ": " + why.text;
    return why;
}

}  // namespace

Outcome planeOffsets(const std::vector<double> &plane, std::uint32_t width, std::uint32_t length, bool bottomUp,
                     const SampleRule &rule, int which, std::vector<float> *shifts)
{
    shifts->assign(plane.size(), 0.0f);
    for (std::uint32_t r = 0; r < length; ++r) {
        const std::size_t from = static_cast<std::size_t>(r) * width;
        const std::size_t to = static_cast<std::size_t>(bottomUp ? r : length - 1 - r) * width;
        for (std::uint32_t c = 0; c < width; ++c)
            if (!offsetOf(rule, which, plane[from + c], &(*shifts)[to + c]))
                return noDataAt(r, c);
    }
    return Outcome();
}

Outcome readGeoTiffImages(TiffImages *images, const ReadLimits &limits, SourceGrid *out)
{
    SourceGrid grid;
    Outcome why;
    std::int64_t nodes = 0;
    std::uint64_t decoded = 0;  // the samples of the images read so far
    int directory = 0;
    OffsetSamples samples;  // carried from image to image
    std::vector<std::string> gridNames, parentNames;  // per subgrid, "" where absent
    TiffTags t;
    Outcome unreadable;
    while (images->next(&t, &unreadable)) {
        ++directory;
        if (directory > limits.maxSubgrids) {
            why = Outcome(Status::tooLarge, "more images than the limit of " + std::to_string(limits.maxSubgrids));
            break;
        }
        const std::vector<MetadataItem> items = metadataItems(t.gdalMetadata);
        bool skip = false;
        why = offsetSamples(items, t.subfileType, t.samplesPerPixel, directory == 1, &samples, &skip);
        if (!why.ok()) {
            why = atImage(directory, why);
            break;
        }
        if (skip)
            continue;  // an overview, a mask, an image of other values
        Subgrid s;
        const MetadataItem *name = findItem(items, "grid_name", -1);
        const MetadataItem *parentName = findItem(items, "parent_grid_name", -1);
        gridNames.push_back(name != nullptr ? name->value : "");
        parentNames.push_back(parentName != nullptr ? parentName->value : "");
        s.name = name != nullptr ? name->value : "image " + std::to_string(directory);
        if (why = geographic(t); !why.ok()) {
            why = atImage(directory, why);
            break;
        }
        why = readImage(images, t, items, samples, limits, limits.maxNodes - nodes, &decoded, &s);
        if (!why.ok()) {
            why = atImage(directory, why);
            break;
        }
        if (grid.subgrids.empty())
            systems(t, items, &grid);
        nodes += std::int64_t{s.rows} * s.columns;
        grid.subgrids.push_back(std::move(s));
    }
    // The end of the chain, or a directory that does not read.
    if (why.ok() && !unreadable.ok())
        why = Outcome(unreadable.status,
                      "image " + std::to_string(directory + 1) + " unreadable (" + unreadable.text + ")");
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
