// PROJ's GeoTIFF grids of horizontal offsets, read with libtiff: each IFD
// (NewSubfileType 0) a subgrid, float32 samples, the latitude offset
// first and the longitude offset second unless the GDAL metadata's
// DESCRIPTION items say otherwise; units arc-seconds unless UNITTYPE says
// degree; longitude offsets positive east unless positive_value says west.
// The georeferencing is ModelTiepoint plus ModelPixelScale; with
// GTRasterTypeGeoKey PixelIsArea the nodes lie half a pixel in from the
// tie point, as PROJ reads it.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

#include "source_readers.h"
#include "subgrid_index.h"
#include "surface.h"

namespace dravin::import {
namespace {

constexpr ttag_t kPixelScaleTag = 33550;
constexpr ttag_t kTiepointTag = 33922;
constexpr ttag_t kGeoKeyDirectoryTag = 34735;
constexpr ttag_t kGeoAsciiParamsTag = 34737;
constexpr ttag_t kGdalMetadataTag = 42112;
constexpr unsigned kModelTypeKey = 1024;
constexpr unsigned kRasterTypeKey = 1025;
constexpr unsigned kProjectedCrsKey = 3072;
constexpr unsigned kModelGeographic = 2;
constexpr unsigned kGeodeticCrsKey = 2048;
constexpr unsigned kGeodeticCitationKey = 2049;
constexpr unsigned kUserDefined = 32767;
constexpr unsigned kPixelIsArea = 1;

struct Memory {
    const unsigned char *bytes;
    toff_t size, at;
    std::string error;  // libtiff's latest error message
};

tmsize_t readMemory(thandle_t h, void *buffer, tmsize_t n)
{
    Memory *m = static_cast<Memory *>(h);
    if (n < 0)
        return -1;
    const toff_t left = m->at < m->size ? m->size - m->at : 0;
    const toff_t take = static_cast<toff_t>(n) < left ? static_cast<toff_t>(n) : left;
    if (take > 0)
        std::memcpy(buffer, m->bytes + m->at, static_cast<std::size_t>(take));
    m->at += take;
    return static_cast<tmsize_t>(take);
}

tmsize_t writeNothing(thandle_t, void *, tmsize_t)
{
    return -1;
}

toff_t seekMemory(thandle_t h, toff_t offset, int whence)
{
    Memory *m = static_cast<Memory *>(h);
    toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    m->at = base + offset;
    return m->at;
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sizeOfMemory(thandle_t h)
{
    return static_cast<Memory *>(h)->size;
}

int noteError(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    Memory *m = static_cast<Memory *>(user);
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    m->error = std::string(module != nullptr ? module : "libtiff") + ": " + text;
    return 1;
}

int ignoreWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

// The GDAL metadata's items: name, the sample it belongs to (-1: the
// whole image), value.
struct Item {
    std::string name;
    int sample;
    std::string value;
};

std::string unescape(std::string s)
{
    static const std::pair<const char *, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    for (const auto &[entity, c] : kEntities)
        for (std::size_t at; (at = s.find(entity)) != std::string::npos;)
            s.replace(at, std::strlen(entity), 1, c);
    return s;
}

std::string attribute(const std::string &tag, const char *name)
{
    const std::string key = std::string(" ") + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos)
        return "";
    const std::size_t end = tag.find('"', at + key.size());
    return end == std::string::npos ? "" : unescape(tag.substr(at + key.size(), end - at - key.size()));
}

std::vector<Item> metadataItems(const std::string &xml)
{
    std::vector<Item> items;
    for (std::size_t at = 0; (at = xml.find("<Item", at)) != std::string::npos;) {
        const std::size_t close = xml.find('>', at);
        if (close == std::string::npos)
            break;
        const std::string tag = xml.substr(at, close - at);
        const std::size_t end = xml.find("</Item>", close);
        if (end == std::string::npos)
            break;
        const std::string sample = attribute(tag, "sample");
        int n = -1;
        if (!sample.empty() && sample.size() < 6 && sample.find_first_not_of("0123456789") == std::string::npos)
            n = std::stoi(sample);
        items.push_back(Item{attribute(tag, "name"), n, unescape(xml.substr(close + 1, end - close - 1))});
        at = end;
    }
    return items;
}

const Item *findItem(const std::vector<Item> &items, const char *name, int sample)
{
    for (const Item &i : items)
        if (i.name == name && i.sample == sample)
            return &i;
    return nullptr;
}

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

bool doublesTag(TIFF *tif, ttag_t tag, std::uint32_t least, const double **values)
{
    std::uint32_t count = 0;
    void *data = nullptr;
    if (!tagValues(tif, tag, TIFF_DOUBLE, &count, &data) || count < least)
        return false;
    *values = static_cast<const double *>(data);
    return true;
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

struct Samples {
    int lat = 0, lon = 1;
    double unitDegrees = 1.0 / 3600.0;
    bool lonWest = false;
};

// Which samples hold the two offsets, their unit and sign, from the
// metadata.  Returns "" or why they can't be used.
std::string readSamples(const std::vector<Item> &items, int samplesPerPixel, Samples *s)
{
    for (const Item &i : items) {
        if (i.name != "DESCRIPTION" || i.sample < 0)
            continue;
        if (i.value == "latitude_offset")
            s->lat = i.sample;
        else if (i.value == "longitude_offset")
            s->lon = i.sample;
    }
    if (s->lat >= samplesPerPixel || s->lon >= samplesPerPixel || s->lat == s->lon)
        return "the latitude and longitude offsets are not two of the image's samples";
    const Item *latUnit = findItem(items, "UNITTYPE", s->lat);
    const Item *lonUnit = findItem(items, "UNITTYPE", s->lon);
    const std::string unit = latUnit != nullptr ? latUnit->value : "arc-second";
    if ((lonUnit != nullptr ? lonUnit->value : "arc-second") != unit)
        return "the two offsets are in different units";
    if (unit == "degree")
        s->unitDegrees = 1.0;
    else if (unit != "arc-second")
        return "offsets in unit '" + unit + "' (arc-second or degree expected)";
    if (const Item *sign = findItem(items, "positive_value", s->lon)) {
        if (sign->value == "west")
            s->lonWest = true;
        else if (sign->value != "east")
            return "positive_value '" + sign->value + "' (east or west expected)";
    }
    for (const char *scaled : {"SCALE", "OFFSET"})
        if (findItem(items, scaled, s->lat) != nullptr || findItem(items, scaled, s->lon) != nullptr)
            return "scaled offsets are not read (float32 samples expected)";
    return "";
}

constexpr int kMostSamplesPerPixel = 64;
constexpr std::uint64_t kSmallTilePixels = 256 * 256;
// Decoded samples may take at most this many times the bytes that hold
// them: deflate, the strongest of TIFF's usual codecs on such data, stops
// short of 1032 to 1.  A forged size is refused before it sizes a buffer.
constexpr std::uint64_t kMostExpansion = 1024;

// Why a read failed, with libtiff's own reason when it gave one.
std::string unreadable(const char *what, std::uint32_t which, Memory *m)
{
    std::string text = std::string(what) + " " + std::to_string(which) + " unreadable";
    if (!m->error.empty())
        text += " (" + m->error + ")";
    return text;
}

// Every strip or tile of the image lies within the file, and decodes to no
// more than kMostExpansion times its stored bytes.
std::string checkStriles(TIFF *tif, const Memory &m, tmsize_t decodedBytes)
{
    const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const char *what = TIFFIsTiled(tif) ? "tile" : "strip";
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    for (std::uint32_t i = 0; i < count; ++i) {
        int err = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
        const std::uint64_t bytes = err == 0 ? TIFFGetStrileByteCountWithErr(tif, i, &err) : 0;
        if (err != 0)
            return std::string(what) + " " + std::to_string(i) + ": no offset or byte count";
        if (offset > m.size || bytes > m.size - offset)
            return std::string(what) + " " + std::to_string(i) + " lies past the end of the file (" +
                   std::to_string(offset) + " + " + std::to_string(bytes) + " bytes of " + std::to_string(m.size) +
                   ")";
        if (compression != COMPRESSION_NONE && static_cast<std::uint64_t>(decodedBytes) > kMostExpansion * (bytes + 64))
            return std::string(what) + " " + std::to_string(i) + " would decode " + std::to_string(decodedBytes) +
                   " bytes from " + std::to_string(bytes) + ", more than " + std::to_string(kMostExpansion) +
                   " times";
    }
    return "";
}

// The image's two offset samples into the subgrid, rows from the south.
std::string readPixels(TIFF *tif, Memory *m, std::uint32_t width, std::uint32_t length,
                       std::uint16_t samplesPerPixel, bool contig, const Samples &smp, Subgrid *s)
{
    const std::size_t nodes = static_cast<std::size_t>(width) * length;
    const int wanted[2] = {smp.lat, smp.lon};
    std::vector<float> *into[2] = {&s->latShift, &s->lonShift};
    const std::size_t stepPerPixel = contig ? samplesPerPixel : 1;
    auto put = [&](int which, std::uint32_t row, std::uint32_t col, float v) {
        (*into[which])[static_cast<std::size_t>(length - 1 - row) * width + col] = v;
    };

    if (TIFFIsTiled(tif)) {
        std::uint32_t tw = 0, tl = 0;
        if (TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) != 1 || TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl) != 1 ||
            tw == 0 || tl == 0)
            return "tile size missing";
        // A tile never needs more pixels than the image, or than a common
        // 256 x 256 tile of a small one: a forged tile size must not size
        // the buffer.
        const std::uint64_t imagePixels = std::uint64_t{width} * length;
        if (std::uint64_t{tw} * tl > (imagePixels > kSmallTilePixels ? imagePixels : kSmallTilePixels))
            return "tile larger than the image";
        const tmsize_t bytes = TIFFTileSize(tif);
        if (bytes <= 0 || static_cast<std::uint64_t>(bytes) < std::uint64_t{tw} * tl * stepPerPixel * 4)
            return "tile size inconsistent";
        if (std::string why = checkStriles(tif, *m, bytes); !why.empty())
            return why;
        s->latShift.assign(nodes, 0.0f);
        s->lonShift.assign(nodes, 0.0f);
        std::vector<float> tile(static_cast<std::size_t>(bytes) / sizeof(float) + 1);
        for (int which = 0; which < 2; ++which)
            for (std::uint32_t y = 0; y < length; y += tl)
                for (std::uint32_t x = 0; x < width; x += tw) {
                    const std::uint16_t plane = contig ? 0 : static_cast<std::uint16_t>(wanted[which]);
                    m->error.clear();
                    if (TIFFReadTile(tif, tile.data(), x, y, 0, plane) < 0)
                        return unreadable("tile", TIFFComputeTile(tif, x, y, 0, plane), m);
                    for (std::uint32_t r = 0; r < tl && y + r < length; ++r)
                        for (std::uint32_t c = 0; c < tw && x + c < width; ++c)
                            put(which, y + r, x + c,
                                tile[(static_cast<std::size_t>(r) * tw + c) * stepPerPixel +
                                     (contig ? static_cast<std::size_t>(wanted[which]) : 0)]);
                }
        return "";
    }
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes <= 0 || static_cast<std::uint64_t>(lineBytes) < std::uint64_t{width} * stepPerPixel * 4)
        return "scanline size inconsistent";
    const tmsize_t stripBytes = TIFFStripSize(tif);
    if (stripBytes <= 0)
        return "strip size inconsistent";
    if (std::string why = checkStriles(tif, *m, stripBytes); !why.empty())
        return why;
    s->latShift.assign(nodes, 0.0f);
    s->lonShift.assign(nodes, 0.0f);
    std::vector<float> line(static_cast<std::size_t>(lineBytes) / sizeof(float) + 1);
    if (contig) {
        for (std::uint32_t r = 0; r < length; ++r) {
            m->error.clear();
            if (TIFFReadScanline(tif, line.data(), r, 0) < 0)
                return unreadable("row", r, m);
            for (int which = 0; which < 2; ++which)
                for (std::uint32_t c = 0; c < width; ++c)
                    put(which, r, c, line[static_cast<std::size_t>(c) * samplesPerPixel + wanted[which]]);
        }
        return "";
    }
    // Separate planes: each read front to back, as compressed strips need.
    for (int plane = 0; plane < samplesPerPixel; ++plane) {
        const int which = plane == smp.lat ? 0 : plane == smp.lon ? 1 : -1;
        if (which < 0)
            continue;
        for (std::uint32_t r = 0; r < length; ++r) {
            m->error.clear();
            if (TIFFReadScanline(tif, line.data(), r, static_cast<std::uint16_t>(plane)) < 0)
                return unreadable("row", r, m);
            for (std::uint32_t c = 0; c < width; ++c)
                put(which, r, c, line[c]);
        }
    }
    return "";
}

// One IFD as a subgrid.  Returns "" or why not.
Outcome readImage(TIFF *tif, Memory *m, const std::vector<Item> &items, const ReadLimits &limits,
                  std::int64_t nodesLeft, std::uint64_t decodedSoFar, Subgrid *s)
{
    std::uint32_t width = 0, length = 0;
    std::uint16_t bits = 0, format = 0, samplesPerPixel = 0, planar = 0;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length) != 1)
        return "image size missing";
    if (width < 2 || length < 2)
        return "fewer than two nodes along an axis";
    if (std::int64_t{width} * length > nodesLeft)
        return Outcome(Status::tooLarge, "more nodes than the limit");
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (bits != 32 || format != SAMPLEFORMAT_IEEEFP)
        return "samples are not float32 (BitsPerSample " + std::to_string(bits) + ", SampleFormat " +
               std::to_string(format) + ")";
    if (samplesPerPixel < 2)
        return "fewer than two samples per pixel";
    // Offset grids carry a few bands (the two offsets, perhaps their
    // accuracies); the bound keeps a forged count from sizing the buffers.
    if (samplesPerPixel > kMostSamplesPerPixel)
        return "more than " + std::to_string(kMostSamplesPerPixel) + " samples per pixel";
    // What the samples take decoded, against what the file can hold, and
    // then against what a file of its size may cost.
    const std::uint64_t decoded = std::uint64_t{width} * length * samplesPerPixel * 4;
    const std::string pixels = std::to_string(width) + " x " + std::to_string(length) + " pixels of " +
                               std::to_string(samplesPerPixel) + " samples (" + std::to_string(decoded) + " bytes";
    if (decoded > kMostExpansion * m->size)
        return pixels + ") can't come from a file of " + std::to_string(m->size) + " bytes";
    if (decodedSoFar + decoded > mostDecodedBytes(m->size, limits))
        return Outcome(Status::tooLarge,
                       pixels + (decodedSoFar > 0 ? ", " + std::to_string(decodedSoFar) + " before it" : "") +
                           ") from a file of " + std::to_string(m->size) + " bytes: more than " +
                           std::to_string(kMostDecodedPerSourceByte) +
                           " times its size and 1 MiB, past what published grids compress to; --max-records N "
                           "lets the samples take 24 N bytes");

    Samples smp;
    if (std::string why = readSamples(items, samplesPerPixel, &smp); !why.empty())
        return why;
    const double *scale = nullptr, *tie = nullptr;
    if (!doublesTag(tif, kPixelScaleTag, 2, &scale) || !doublesTag(tif, kTiepointTag, 6, &tie))
        return "ModelPixelScale or ModelTiepoint missing";
    const double sx = scale[0], sy = scale[1];
    if (!(std::isfinite(sx) && std::isfinite(sy) && sx > 0 && sy > 0 && std::isfinite(tie[0]) &&
          std::isfinite(tie[1]) && std::isfinite(tie[3]) && std::isfinite(tie[4])))
        return "pixel scale or tie point unusable";
    unsigned rasterType = 0;
    const bool area = geoKey(tif, kRasterTypeKey, &rasterType) && rasterType == kPixelIsArea;
    const double west = tie[3] - tie[0] * sx + (area ? 0.5 * sx : 0.0);
    const double north = tie[4] + tie[1] * sy - (area ? 0.5 * sy : 0.0);
    s->west = west;
    s->south = north - (length - 1.0) * sy;
    s->lonStep = sx;
    s->latStep = sy;
    s->columns = static_cast<std::int32_t>(width);
    s->rows = static_cast<std::int32_t>(length);
    s->unitDegrees = smp.unitDegrees;
    s->parent = -1;
    if (!(width < INT32_MAX && length < INT32_MAX && std::isfinite(s->south) && std::isfinite(s->east())))
        return "extent unusable";
    const bool contig = planar != PLANARCONFIG_SEPARATE;
    if (std::string why = readPixels(tif, m, width, length, samplesPerPixel, contig, smp, s); !why.empty())
        return why;
    for (std::size_t i = 0; i < s->latShift.size(); ++i) {
        if (!std::isfinite(s->latShift[i]) || !std::isfinite(s->lonShift[i]))
            return "an offset is not finite";
        if (smp.lonWest)
            s->lonShift[i] = -s->lonShift[i];
    }
    return "";
}

std::uint16_t samplesPerPixel(TIFF *tif)
{
    std::uint16_t n = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &n);
    return n;
}

// Why the image's CRS is not geographic, from its GeoKeys; "" when it is
// or they don't say.  The tie points of a projected CRS are metres or
// feet, which read as degrees would put the grid anywhere.
std::string nonGeographic(TIFF *tif)
{
    unsigned model = 0, projected = 0;
    const bool hasModel = geoKey(tif, kModelTypeKey, &model);
    const bool hasProjected = geoKey(tif, kProjectedCrsKey, &projected);
    if ((!hasModel || model == kModelGeographic) && !hasProjected)
        return "";
    std::string text = "its CRS is not geographic (";
    if (hasModel)
        text += "GTModelTypeGeoKey " + std::to_string(model) +
                (model == 1 ? ", projected" : model == 3 ? ", geocentric" : "") + (hasProjected ? ", " : "");
    if (hasProjected)
        text += "ProjectedCSTypeGeoKey " + std::to_string(projected);
    return text + "): offsets are read on latitudes and longitudes, and its tie points and pixel scale are not "
                  "degrees";
}

std::string gdalMetadata(TIFF *tif)
{
    std::uint32_t count = 0;
    void *data = nullptr;
    if (!tagValues(tif, kGdalMetadataTag, TIFF_ASCII, &count, &data))
        return "";
    const char *text = static_cast<const char *>(data);
    return std::string(text, strnlen(text, count));
}

bool contains(const Subgrid &outer, const Subgrid &inner)
{
    return holds(outer, inner.west, inner.south) && holds(outer, inner.east(), inner.north());
}

// Parents by containment, as PROJ nests the subgrids of a GeoTIFF grid:
// each subgrid goes under the first earlier top-level subgrid whose extent
// holds it, and so on down.  Sets each subgrid's parent.  A subgrid that
// holds another holds its south-west node, so the candidates are those the
// index lists at that node's bucket, in ascending order: one pass finds the
// top-level one and then each child in turn, as a scan of all would.
void nestByExtent(SourceGrid *g)
{
    for (Subgrid &s : g->subgrids)
        s.parent = -1;
    const std::shared_ptr<const SubgridIndex> index = buildSubgridIndex(*g);
    for (std::size_t k = 0; k < g->subgrids.size(); ++k) {
        Subgrid &s = g->subgrids[k];
        std::int32_t column, row;
        if (!index->bucketOf(s.west, s.south, &column, &row))
            continue;
        const std::size_t b = static_cast<std::size_t>(row) * index->columns + column;
        int at = -1;
        for (std::uint32_t i = index->allStarts[b]; i < index->allStarts[b + 1] && index->all[i] < k; ++i) {
            const Subgrid &o = g->subgrids[index->all[i]];
            if ((at < 0 ? o.parent < 0 : o.parent == at) && contains(o, s))
                at = static_cast<int>(index->all[i]);
        }
        s.parent = at;
    }
}

}  // namespace

Outcome readGeoTiff(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    Memory m{bytes, size, 0, ""};
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return Outcome(Status::outOfMemory, "GeoTIFF: out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options, noteError, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, &m);
    // No single allocation in libtiff beyond what the file's size allows
    // decoded, whatever the tags claim.
    const std::uint64_t most = kMostExpansion * (std::uint64_t{size} + 4096);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(most < (std::uint64_t{1} << 40) ? most : (std::uint64_t{1} << 40)));
    TIFF *tif = TIFFClientOpenExt("grid", "rm", &m, readMemory, writeNothing, seekMemory, closeNothing, sizeOfMemory,
                                  nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    if (tif == nullptr)
        return "GeoTIFF: " + (m.error.empty() ? std::string("not a readable TIFF file") : m.error);
    const std::unique_ptr<TIFF, void (*)(TIFF *)> closer(tif, TIFFClose);

    SourceGrid grid;
    Outcome why;
    std::int64_t nodes = 0;
    std::uint64_t decoded = 0;  // the samples of the images read so far
    int directory = 0;
    std::vector<Item> first;
    do {
        ++directory;
        if (directory > limits.maxSubgrids) {
            why = Outcome(Status::tooLarge, "more images than the limit of " + std::to_string(limits.maxSubgrids));
            break;
        }
        std::uint32_t subfile = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SUBFILETYPE, &subfile);
        if (subfile != 0) {
            m.error.clear();
            continue;  // an overview or a mask
        }
        const std::vector<Item> items = metadataItems(gdalMetadata(tif));
        if (grid.subgrids.empty())
            first = items;
        const Item *type = findItem(items, "TYPE", -1);
        if (type == nullptr && grid.subgrids.empty())
            type = findItem(first, "TYPE", -1);
        if (grid.subgrids.empty() && (type == nullptr || type->value != "HORIZONTAL_OFFSET")) {
            why = "not a horizontal offset grid (GDAL metadata TYPE " +
                  (type != nullptr ? type->value : std::string("missing")) + ")";
            break;
        }
        Subgrid s;
        const Item *name = findItem(items, "grid_name", -1);
        s.name = name != nullptr ? name->value : "image " + std::to_string(directory);
        if (std::string crs = nonGeographic(tif); !crs.empty()) {
            why = "image " + std::to_string(directory) + ": " + crs;
            break;
        }
        why = readImage(tif, &m, items, limits, limits.maxNodes - nodes, decoded, &s);
        if (!why.ok()) {
            why.text = "image " + std::to_string(directory) + ": " + why.text;
            break;
        }
        if (grid.subgrids.empty()) {
            // A user-defined system goes by its citation.
            unsigned crs = 0;
            std::string citation;
            if (geoKey(tif, kGeodeticCrsKey, &crs) && crs != kUserDefined)
                grid.sourceName = "EPSG:" + std::to_string(crs);
            else if (geoKeyText(tif, kGeodeticCitationKey, &citation))
                grid.sourceName = citation;
            if (const Item *t = findItem(items, "target_crs_epsg_code", -1))
                grid.targetName = "EPSG:" + t->value;
        }
        nodes += std::int64_t{s.rows} * s.columns;
        decoded += std::uint64_t{static_cast<std::uint32_t>(s.rows)} * static_cast<std::uint32_t>(s.columns) *
                   samplesPerPixel(tif) * 4;
        grid.subgrids.push_back(std::move(s));
        m.error.clear();
    } while (TIFFReadDirectory(tif) == 1);
    // The end of the chain, or a directory that does not read.
    if (why.ok() && !m.error.empty())
        why = "image " + std::to_string(directory + 1) + " unreadable (" + m.error + ")";
    if (!why.ok()) {
        why.text = "GeoTIFF: " + why.text;
        return why;
    }
    if (grid.subgrids.empty())
        return "GeoTIFF: no image";
    nestByExtent(&grid);
    *out = std::move(grid);
    return "";
}

}  // namespace dravin::import
