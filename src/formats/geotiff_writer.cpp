// PROJ's GeoTIFF layout for horizontal offset grids, as written here (every
// rule of it in this file):
// - little-endian classic TIFF, one image (NewSubfileType 0); a grid set
//   one image a member, in its order, each with its own lattice and its
//   grid_name, and a child its parent's as parent_grid_name, as PROJ nests
//   subgrids;
// - two float32 samples a pixel, planes separate: the latitude offset,
//   then the longitude offset, both in arc-seconds, the longitude offset
//   positive east; PhotometricInterpretation MinIsBlack, one extra sample;
// - rows from the north, columns from the west; the nodes on the grid's
//   nominal lattice, each holding exportedOffset (export_window.h),
//   PixelIsPoint, ModelTiepoint at the north-west node and ModelPixelScale
//   1/S degree on both axes;
// - DEFLATE with the floating-point predictor; one strip a plane when the
//   image fits a 256 x 256 tile, 256 x 256 tiles otherwise;
// - the GDAL metadata: grid_name, area_of_use, TYPE HORIZONTAL_OFFSET,
//   each band's DESCRIPTION (latitude_offset, longitude_offset) and
//   UNITTYPE (arc-second), positive_value east on the longitude band, and
//   target_crs_epsg_code when the Mas system's EPSG code is known (or it
//   is named EPSG:n);
// - GeoKeys: a geographic model, PixelIsPoint, and the GPS system as
//   GeodeticCRSGeoKey when its code is known (or it is named EPSG:n),
//   with its name as its citation where it has one, else as its citation
//   alone, in degrees.
// Without band descriptions PROJ takes latitude first and east-positive
// longitudes, and proj4js reads nothing else and ignores PixelIsArea: the
// order, the sign and PixelIsPoint are what keep all three agreeing.
#include "geotiff_writer.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include <tiffio.h>

#include "geotiff_numbers.h"
#include "tiff_memory.h"

namespace dravin {
namespace {

using namespace geotiff;
constexpr ttag_t kPixelScaleTag = kPixelScale;
constexpr ttag_t kTiepointTag = kTiepoint;
constexpr ttag_t kGeoKeyDirectoryTag = kGeoKeyDirectory;
constexpr ttag_t kGeoAsciiParamsTag = kGeoAsciiParams;
constexpr ttag_t kGdalMetadataTag = kGdalMetadata;

constexpr std::uint32_t kTileSize = 256;
constexpr double kSecondsPerDegree = 3600.0;

// The file could not be made: the first complaint, or otherwise.
Outcome failure(const tiff::Complaint &c, const char *otherwise)
{
    return Outcome(c.any() ? c.status : Status::cannotWrite, "GeoTIFF: " + (c.any() ? c.text : std::string(otherwise)));
}

// The GeoTIFF and GDAL tags, which libtiff doesn't know by itself.
bool registerTags(TIFF *tif)
{
    static const TIFFFieldInfo kFields[] = {
        {kPixelScaleTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char *>("ModelPixelScaleTag")},
        {kTiepointTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char *>("ModelTiepointTag")},
        {kGeoKeyDirectoryTag, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, const_cast<char *>("GeoKeyDirectoryTag")},
        {kGeoAsciiParamsTag, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char *>("GeoASCIIParamsTag")},
        {kGdalMetadataTag, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char *>("GDALMetadata")},
    };
    for (const TIFFFieldInfo &f : kFields)
        if (TIFFFindField(tif, f.field_tag, TIFF_ANY) == nullptr && TIFFMergeFieldInfo(tif, &f, 1) != 0)
            return false;
    return true;
}

// The code when it is known and a GeoKey holds it, else n when the name
// is "EPSG:n", else 0.
unsigned epsgCode(const std::string &name, int known = 0)
{
    if (known > 0 && known < 65536)
        return static_cast<unsigned>(known);
    if (name.size() < 6 || name.size() > 10 || name.compare(0, 5, "EPSG:") != 0)
        return 0;
    unsigned code = 0;
    for (std::size_t i = 5; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        code = code * 10 + static_cast<unsigned>(name[i] - '0');
    }
    return code < 65536 ? code : 0;
}

std::string escapeXml(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string degreesText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string gdalMetadata(const std::string &gridName, const std::string &parentName, const std::string &areaOfUse,
                         const std::string &mas, int masCode)
{
    std::string x = "<GDALMetadata>\n";
    auto item = [&x](const char *name, int sample, const char *role, const std::string &value) {
        x.append("  <Item name=\"").append(name).append("\"");
        if (sample >= 0)
            x.append(" sample=\"").append(std::to_string(sample)).append("\"");
        if (role != nullptr)
            x.append(" role=\"").append(role).append("\"");
        x.append(">").append(escapeXml(value)).append("</Item>\n");
    };
    item("grid_name", -1, nullptr, gridName);
    if (!parentName.empty())
        item("parent_grid_name", -1, nullptr, parentName);
    item("area_of_use", -1, nullptr, areaOfUse);
    item("TYPE", -1, nullptr, "HORIZONTAL_OFFSET");
    if (const unsigned code = epsgCode(mas, masCode))
        item("target_crs_epsg_code", -1, nullptr, std::to_string(code));
    item("UNITTYPE", 0, "unittype", "arc-second");
    item("DESCRIPTION", 0, "description", "latitude_offset");
    item("positive_value", 1, nullptr, "east");
    item("UNITTYPE", 1, "unittype", "arc-second");
    item("DESCRIPTION", 1, "description", "longitude_offset");
    x += "</GDALMetadata>";
    return x;
}

// One image: its nodes, where they lie, its names, and each band's value
// at a node (band 0 the latitude offset, 1 the longitude offset, positive
// east, arc-seconds; column from the west, row from the north).
struct Image {
    long long columns, rows;
    double west, north;        // the north-west node, degrees
    double lonStep, latStep;   // degrees
    std::string gridName, parentName, areaOfUse, gps, mas;
    int gpsEpsg = 0, masEpsg = 0;  // the systems' codes, 0 where unknown
    std::function<float(int band, long long column, long long rowFromNorth)> value;
};

// The tags before the pixels.  False on libtiff's refusal.
bool writeTags(TIFF *tif, const Image &w, bool tiled)
{
    const std::string &gridName = w.gridName;
    const std::uint32_t width = static_cast<std::uint32_t>(w.columns);
    const std::uint32_t length = static_cast<std::uint32_t>(w.rows);
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNSPECIFIED};
    bool ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0) == 1 && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) == 1 &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, length) == 1 &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32) == 1 &&
              TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP) == 1 &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 2) == 1 &&
              TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) == 1 &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == 1 &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE) == 1 &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) == 1 &&
              TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_FLOATINGPOINT) == 1;
    if (tiled)
        ok = ok && TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTileSize) == 1 &&
             TIFFSetField(tif, TIFFTAG_TILELENGTH, kTileSize) == 1;
    else
        ok = ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, length) == 1;

    const std::string gps = w.gps.empty() ? "GPS" : w.gps;
    const std::string mas = w.mas.empty() ? "Mas" : w.mas;
    const std::string description = "Offsets from " + gps + " to " + mas + " of grid " + gridName +
                                    ", arc-seconds; written by dravin export";
    ok = ok && TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description.c_str()) == 1 &&
         TIFFSetField(tif, TIFFTAG_SOFTWARE, "dravin") == 1;

    const double scale[3] = {w.lonStep, w.latStep, 0.0};
    const double tie[6] = {0.0, 0.0, 0.0, w.west, w.north, 0.0};
    ok = ok && TIFFSetField(tif, kPixelScaleTag, 3, scale) == 1 && TIFFSetField(tif, kTiepointTag, 6, tie) == 1;

    // The key directory: version 1, revision 1.1, then the keys in order.
    std::vector<std::uint16_t> keys = {1, 1, 1, 0};
    auto key = [&keys](std::uint16_t id, std::uint16_t location, std::uint16_t count, std::uint16_t value) {
        keys.insert(keys.end(), {id, location, count, value});
        ++keys[3];
    };
    key(kModelTypeKey, 0, 1, kModelGeographic);
    key(kRasterTypeKey, 0, 1, kPixelIsPoint);
    const unsigned gpsCode = epsgCode(w.gps, w.gpsEpsg);
    const std::string citation = gps + "|";
    if (gpsCode != 0) {
        key(kGeodeticCrsKey, 0, 1, static_cast<std::uint16_t>(gpsCode));
        // The system's own name beside its code, where it has one.
        if (!w.gps.empty() && epsgCode(w.gps) == 0) {
            key(kGeodeticCitationKey, static_cast<std::uint16_t>(kGeoAsciiParamsTag),
                static_cast<std::uint16_t>(citation.size()), 0);
            ok = ok && TIFFSetField(tif, kGeoAsciiParamsTag, citation.c_str()) == 1;
        }
    } else {
        key(kGeodeticCrsKey, 0, 1, kUserDefined);
        key(kGeodeticCitationKey, static_cast<std::uint16_t>(kGeoAsciiParamsTag),
            static_cast<std::uint16_t>(citation.size()), 0);
        key(kAngularUnitsKey, 0, 1, kDegree);
        ok = ok && TIFFSetField(tif, kGeoAsciiParamsTag, citation.c_str()) == 1;
    }
    ok = ok && TIFFSetField(tif, kGeoKeyDirectoryTag, static_cast<int>(keys.size()), keys.data()) == 1;
    const std::string metadata = gdalMetadata(gridName, w.parentName, w.areaOfUse, w.mas, w.masEpsg);
    return ok && TIFFSetField(tif, kGdalMetadataTag, metadata.c_str()) == 1;
}

float reversedBytes(float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    u = (u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24);
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// How samples are handed to libtiff for a little-endian file.  On a
// big-endian machine some libtiff releases swap them to the file's order
// and then apply the floating-point predictor, which takes them in the
// machine's order, so that every value is stored with its bytes reversed;
// such a libtiff is given them reversed, which its swap undoes.  Found
// once by a one-sample file written and read back (reading has no such
// fault).
enum class HandOver { asTheyAre, reversed, unknown };

HandOver probeHandOver()
{
    constexpr float kProbe = 1.5f;
    tiff::TiffMemory out;
    TIFF *tif = out.open();
    float sample = kProbe;
    const std::uint32_t one = 1;
    const bool written =
        tif != nullptr && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, one) == 1 &&
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, one) == 1 && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32) == 1 &&
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP) == 1 &&
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == 1 &&
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) == 1 &&
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_FLOATINGPOINT) == 1 &&
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, one) == 1 && TIFFWriteEncodedStrip(tif, 0, &sample, 4) == 4;
    out.close();
    if (!written || out.complaint.any())
        return HandOver::unknown;
    const std::vector<unsigned char> bytes = out.takeBytes();
    tiff::TiffMemory in(bytes.data(), bytes.size());
    TIFF *back = in.open();
    float read = 0.0f;
    const bool readBack = back != nullptr && TIFFReadEncodedStrip(back, 0, &read, 4) == 4;
    in.close();
    if (readBack && read == kProbe)
        return HandOver::asTheyAre;
    return readBack && read == reversedBytes(kProbe) ? HandOver::reversed : HandOver::unknown;
}

HandOver handOver()
{
    if constexpr (std::endian::native == std::endian::little)
        return HandOver::asTheyAre;  // the file's own order: nothing is swapped
    static std::atomic<HandOver> known{HandOver::unknown};
    HandOver h = known.load();
    if (h == HandOver::unknown) {
        h = probeHandOver();
        known.store(h);
    }
    return h;
}

// The two planes, block by block.  False on libtiff's refusal.
bool writePixels(TIFF *tif, const Image &w, bool tiled, bool reversed)
{
    const std::uint32_t width = static_cast<std::uint32_t>(w.columns);
    const std::uint32_t length = static_cast<std::uint32_t>(w.rows);
    const std::uint32_t blockWidth = tiled ? kTileSize : width;
    const std::uint32_t blockLength = tiled ? kTileSize : length;
    std::vector<float> block(static_cast<std::size_t>(blockWidth) * blockLength);
    for (std::uint16_t band = 0; band < 2; ++band)
        for (std::uint32_t y = 0; y < length; y += blockLength)
            for (std::uint32_t x = 0; x < width; x += blockWidth) {
                // Edge tiles are padded with the last node's value.
                for (std::uint32_t r = 0; r < blockLength; ++r)
                    for (std::uint32_t c = 0; c < blockWidth; ++c) {
                        const std::uint32_t row = y + r < length ? y + r : length - 1;
                        const std::uint32_t column = x + c < width ? x + c : width - 1;
                        const float v = w.value(band, column, row);
                        block[static_cast<std::size_t>(r) * blockWidth + c] = reversed ? reversedBytes(v) : v;
                    }
                const tmsize_t bytes = static_cast<tmsize_t>(block.size() * sizeof(float));
                const tmsize_t written =
                    tiled ? TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, band), block.data(), bytes)
                          : TIFFWriteEncodedStrip(tif, band, block.data(), bytes);
                if (written < 0)
                    return false;
            }
    return true;
}

// The images one directory each, in order, in one file.
Outcome writeImages(const std::vector<Image> &images, std::vector<unsigned char> *out)
{
    for (const Image &w : images)
        if (w.rows > UINT32_MAX || w.columns > UINT32_MAX)
            return Outcome(Status::tooLarge, "the grid is too large for a TIFF image");
    HandOver order;
    try {
        order = handOver();
    } catch (const std::bad_alloc &) {
        return Outcome(Status::outOfMemory, "GeoTIFF: out of memory");
    }
    if (order == HandOver::unknown)
        return Outcome(Status::cannotWrite, "GeoTIFF: libtiff could not write a sample that reads back as itself");
    // The file grows in memory; the caller writes it out whole.
    tiff::TiffMemory m;
    TIFF *tif = m.open();
    if (tif == nullptr)
        return failure(m.complaint, "libtiff could not start the file");
    bool ok = true;
    try {
        // The tags are registered again for each directory: libtiff sets
        // its fields back to its own once one is written.
        for (const Image &w : images) {
            const bool tiled = w.columns > kTileSize || w.rows > kTileSize;
            ok = ok && registerTags(tif) && writeTags(tif, w, tiled) &&
                 writePixels(tif, w, tiled, order == HandOver::reversed) && TIFFWriteDirectory(tif) == 1;
        }
    } catch (const std::bad_alloc &) {
        m.complaint.note(Status::outOfMemory, "out of memory");
        ok = false;
    }
    m.close();
    if (!ok || m.complaint.any())
        return failure(m.complaint, "libtiff refused the file");
    *out = m.takeBytes();
    return Outcome();
}

}  // namespace

Outcome geotiffBytes(const OffsetGrid &g, const ExportWindow &window, const std::string &gridName,
                     std::vector<unsigned char> *out)
{
    ExportWindow w;
    if (Outcome fits = windowToWrite(g, window, &w); !fits.ok())
        return fits;
    Image image;
    image.columns = w.columns;
    image.rows = w.rows;
    image.west = windowLongitude(g, w, 0);
    image.north = windowLatitude(g, w, w.rows - 1);
    image.lonStep = image.latStep = 1.0 / g.subdivisions;
    image.gridName = gridName;
    image.areaOfUse = "longitude " + degreesText(windowLongitude(g, w, 0)) + " to " +
                      degreesText(windowLongitude(g, w, w.columns - 1)) + ", latitude " +
                      degreesText(windowLatitude(g, w, 0)) + " to " + degreesText(windowLatitude(g, w, w.rows - 1)) +
                      " degrees" + (w.definedArea ? "" : " (the grid's accepted range)");
    image.gps = w.gps;
    image.mas = w.mas;
    image.gpsEpsg = w.gpsEpsg;
    image.masEpsg = w.masEpsg;
    image.value = [&g, &w](int band, long long column, long long rowFromNorth) {
        const GeoPoint o = exportedOffset(g, w, column, w.rows - 1 - rowFromNorth);
        return static_cast<float>((band == 0 ? o.y : o.x) * kSecondsPerDegree);
    };
    return writeImages(std::vector<Image>{image}, out);
}

Outcome geotiffSetBytes(const GridSet &set, const GridTag *systems, std::vector<unsigned char> *out)
{
    if (set.count == 0)
        return Outcome(Status::badArgument, "no grid set to write");
    std::vector<Image> images;
    for (std::int32_t k = 0; k < set.count; ++k) {
        const SetMember &m = set.members[k];
        const SetEntry &e = m.entry;
        Image image;
        image.columns = memberColumns(m);
        image.rows = memberRows(m);
        image.west = e.west;
        image.north = e.north;
        image.lonStep = e.lonStep;
        image.latStep = e.latStep;
        image.gridName = e.name;
        image.parentName = e.parent >= 0 ? set.members[e.parent].entry.name : "";
        image.areaOfUse = "longitude " + degreesText(e.west) + " to " + degreesText(e.east) + ", latitude " +
                          degreesText(e.south) + " to " + degreesText(e.north) + " degrees";
        if (systems != nullptr) {
            image.gps = gpsSystem(*systems);
            image.mas = masSystem(*systems);
            image.gpsEpsg = gpsEpsg(*systems);
            image.masEpsg = masEpsg(*systems);
        }
        const long long rows = image.rows;
        image.value = [&m, rows](int band, long long column, long long rowFromNorth) {
            const GeoPoint o = memberNodeOffset(m, column, rows - 1 - rowFromNorth);
            return static_cast<float>((band == 0 ? o.y : o.x) * kSecondsPerDegree);
        };
        images.push_back(std::move(image));
    }
    return writeImages(images, out);
}

}  // namespace dravin
