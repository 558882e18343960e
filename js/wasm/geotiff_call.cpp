// A GeoTIFF source for the package's script, whose JavaScript reader
// decodes the file: the script gives each image's tags, the import asks
// for the samples it needs of the images it reads, and then makes the grid
// of them through the native reader's own rooms (geotiff_images.h).
//
//     session = dravin_js_tiff_new(size)
//     for each image: dravin_js_tiff_image(session), then
//         dravin_js_tiff_tag(session, tag, kind, values, count) for each
//         tag that dravin_js_tiff_wants_tag() names
//     (dravin_js_tiff_unreadable(session, reason) where one does not read)
//     dravin_js_import_tiff(session, options..., result)
//         -> js::kPixelsWanted: for each image whose
//            dravin_js_tiff_wanted(session, image, 0 and 1) are samples,
//            fill dravin_js_tiff_plane(session, image, 0 and 1, count)
//            with them, as doubles in the image's row order, and call it
//            again
//     dravin_js_tiff_free(session)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dravin_import.h"
#include "geotiff_images.h"
#include "geotiff_numbers.h"
#include "import_memory.h"
#include "import_options.h"
#include "js_layout.h"
#include "source_format.h"
#include "source_readers.h"

namespace {

namespace imp = dravin::import;

namespace tt = dravin::geotiff;
constexpr unsigned kTags[] = {tt::kSubfileType,    tt::kImageWidth,      tt::kImageLength,  tt::kBitsPerSample,
                              tt::kCompression,     tt::kPhotometric,     tt::kSamplesPerPixel, tt::kRowsPerStrip,
                              tt::kPlanarConfig,    tt::kTileWidth,       tt::kTileLength,   tt::kSampleFormat,
                              tt::kPixelScale,      tt::kTiepoint,        tt::kModelTransformation,
                              tt::kGeoKeyDirectory, tt::kGeoAsciiParams,  tt::kGdalMetadata, tt::kGdalNodata};

struct Image {
    imp::TiffTags tags;
    bool hasWidth = false, hasLength = false;
    int wanted[2] = {-1, -1};            // the samples the import reads, -1: none
    std::vector<double> planes[2];       // the latitude and longitude offsets' samples
};

struct Session {
    std::uint64_t size = 0;
    std::vector<Image> images;
    std::string unreadable;  // the reader's reason where the next image did not read
};

// The decoded images, for readGeoTiffImages(): the tags given, and the
// planes given for the images that want them.  An image whose planes are
// not given yet is noted as wanting them, its shifts left empty.
class GivenImages : public imp::TiffImages {
public:
    explicit GivenImages(Session *s) : s_(s) {}
    bool next(imp::TiffTags *tags, imp::Outcome *why) override
    {
        if (at_ + 1 >= static_cast<std::ptrdiff_t>(s_->images.size())) {
            if (!s_->unreadable.empty())
                *why = imp::Outcome(imp::Status::damaged, s_->unreadable);
            return false;
        }
        *tags = s_->images[static_cast<std::size_t>(++at_)].tags;
        return true;
    }
    imp::Outcome pixels(const imp::TiffTags &t, const imp::OffsetSamples &samples, const imp::SampleRule &rule,
                        bool bottomUp, imp::Subgrid *sub) override
    {
        Image &image = s_->images[static_cast<std::size_t>(at_)];
        const std::size_t n = static_cast<std::size_t>(t.width) * t.length;
        if (image.wanted[0] != samples.lat || image.wanted[1] != samples.lon || image.planes[0].size() != n ||
            image.planes[1].size() != n) {
            image.wanted[0] = samples.lat;
            image.wanted[1] = samples.lon;
            image.planes[0].clear();
            image.planes[1].clear();
            wanting = true;
            return imp::Outcome();
        }
        std::vector<float> *shifts[2] = {&sub->latShift, &sub->lonShift};
        for (int k = 0; k < 2; ++k) {
            imp::Outcome o = imp::planeOffsets(image.planes[k], t.width, t.length, bottomUp, rule, k, shifts[k]);
            std::vector<double>().swap(image.planes[k]);
            if (!o.ok())
                return o;
        }
        return imp::Outcome();
    }
    std::uint64_t fileSize() const override { return s_->size; }
    bool wanting = false;

private:
    Session *s_;
    std::ptrdiff_t at_ = -1;
};

// The first of an integer tag's values.
bool firstValue(int kind, const void *values, int count, double *v)
{
    if (count < 1)
        return false;
    if (kind == js::kTagShorts)
        *v = static_cast<const std::uint16_t *>(values)[0];
    else if (kind == js::kTagNumber || kind == js::kTagOther)
        *v = static_cast<const double *>(values)[0];
    else
        return false;
    return *v >= 0 && *v <= 4294967295.0;
}

}  // namespace

extern "C" {

DRAVIN_IMPORT_API void *dravin_js_tiff_new(double size)
{
    void *room = std::malloc(sizeof(Session));
    if (room == nullptr)
        return nullptr;
    Session *s = new (room) Session;
    s->size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    return s;
}

DRAVIN_IMPORT_API void dravin_js_tiff_free(void *session)
{
    if (session == nullptr)
        return;
    static_cast<Session *>(session)->~Session();
    std::free(session);
}

// Whether the bytes are a TIFF file's, by their first bytes.
DRAVIN_IMPORT_API int dravin_js_is_tiff(const unsigned char *bytes, size_t size)
{
    return dravin::hasFormatMark(dravin::SourceFormat::geotiff, bytes, size) ? 1 : 0;
}

// A next image; 0 once there are more than the import reads, which it
// refuses, so that the script stops giving them.
DRAVIN_IMPORT_API int dravin_js_tiff_image(void *session)
{
    Session *s = static_cast<Session *>(session);
    if (s->images.size() > static_cast<std::size_t>(imp::ReadLimits().maxSubgrids))
        return 0;
    s->images.emplace_back();
    return 1;
}

// The reader's reason, size bytes of text, where the image after the last
// one given did not read.
DRAVIN_IMPORT_API void dravin_js_tiff_unreadable(void *session, const char *text, int size)
{
    static_cast<Session *>(session)->unreadable.assign(text, size > 0 ? static_cast<std::size_t>(size) : 0);
}

// Whether the import reads this tag.
DRAVIN_IMPORT_API int dravin_js_tiff_wants_tag(int tag)
{
    for (unsigned t : kTags)
        if (static_cast<int>(t) == tag)
            return 1;
    return 0;
}

// The current image's tag: count values of the kind (js::TagKind), a
// tag of another type than the import takes being left absent.
DRAVIN_IMPORT_API void dravin_js_tiff_tag(void *session, int tag, int kind, const void *values, int count)
{
    Session *s = static_cast<Session *>(session);
    if (s->images.empty() || count < 0)
        return;
    Image &image = s->images.back();
    imp::TiffTags &t = image.tags;
    const std::size_t n = static_cast<std::size_t>(count);
    switch (static_cast<unsigned>(tag)) {
    case tt::kPixelScale:
    case tt::kTiepoint:
    case tt::kModelTransformation:
        if (kind == js::kTagDoubles) {
            const double *d = static_cast<const double *>(values);
            const unsigned which = static_cast<unsigned>(tag);
            (which == tt::kPixelScale ? t.pixelScale : which == tt::kTiepoint ? t.tiepoint : t.matrix).assign(d, d + n);
        }
        return;
    case tt::kGeoKeyDirectory:
        if (kind == js::kTagShorts) {
            const std::uint16_t *k = static_cast<const std::uint16_t *>(values);
            t.geoKeys.assign(k, k + n);
        }
        return;
    case tt::kGeoAsciiParams:
    case tt::kGdalMetadata:
    case tt::kGdalNodata:
        if (kind == js::kTagText) {
            const char *text = static_cast<const char *>(values);
            if (tag == tt::kGeoAsciiParams) {
                t.hasGeoAscii = true;
                t.geoAscii.assign(text, n);
            } else {
                (tag == tt::kGdalMetadata ? t.gdalMetadata : t.gdalNodata).assign(text, strnlen(text, n));
            }
        }
        return;
    default:
        break;
    }
    double v = 0;
    if (!firstValue(kind, values, count, &v))
        return;
    const auto u32 = static_cast<std::uint32_t>(v);
    const auto u16 = static_cast<std::uint16_t>(v <= 65535 ? u32 : 0);
    switch (static_cast<unsigned>(tag)) {
    case tt::kSubfileType: t.subfileType = u32; break;
    case tt::kImageWidth: t.width = u32; image.hasWidth = true; break;
    case tt::kImageLength: t.length = u32; image.hasLength = true; break;
    case tt::kBitsPerSample: t.bitsPerSample = u16; break;
    case tt::kCompression: t.compression = u16; break;
    case tt::kPhotometric: t.photometric = u16; break;
    case tt::kSamplesPerPixel: t.samplesPerPixel = u16; break;
    case tt::kRowsPerStrip: t.rowsPerStrip = u32; break;
    case tt::kPlanarConfig: t.separatePlanes = u16 == 2; break;
    case tt::kTileWidth: t.tileWidth = u32; t.tiled = true; break;
    case tt::kTileLength: t.tileLength = u32; break;
    case tt::kSampleFormat: t.sampleFormat = u16; break;
    default: break;
    }
    t.hasSize = image.hasWidth && image.hasLength;
}

// Which sample (which 0: the latitude offset, 1: the longitude offset)
// the import wants of the image, or -1.
DRAVIN_IMPORT_API int dravin_js_tiff_wanted(void *session, int image, int which)
{
    const Session *s = static_cast<const Session *>(session);
    if (image < 0 || static_cast<std::size_t>(image) >= s->images.size() || (which != 0 && which != 1))
        return -1;
    return s->images[static_cast<std::size_t>(image)].wanted[which];
}

// Room for count samples of the image's wanted plane, as doubles (which
// hold every sample type's values), for the script to fill; null where it
// is not wanted or memory runs out.
DRAVIN_IMPORT_API double *dravin_js_tiff_plane(void *session, int image, int which, double count)
{
    Session *s = static_cast<Session *>(session);
    if (dravin_js_tiff_wanted(session, image, which) < 0 || !(count >= 0 && count < 4294967296.0))
        return nullptr;
    std::vector<double> &plane = s->images[static_cast<std::size_t>(image)].planes[which];
    // Filled by the script: no value is read before it is written.
    plane.resize(static_cast<std::size_t>(count));
    return plane.data();
}

// The import of the session's images, options as js::takeOptions() takes
// them, the result as dravin_js_import()'s; js::kPixelsWanted, with no
// grid, while the images the import reads have no planes.
DRAVIN_IMPORT_API int dravin_js_import_tiff(void *session, int given, double subdivisions, double margin_cells,
                                            double fill, double gps, double max_records, double max_error_metres,
                                            js::ImportResult *result)
{
    Session *s = static_cast<Session *>(session);
    DravinImportOptions options;
    const double values[js::kOptionCount] = {subdivisions, margin_cells, fill, gps, max_records, max_error_metres};
    if (!js::takeOptions(given, values, &options, result))
        return DRAVIN_IMPORT_BAD_ARGUMENT;
    struct Read {
        Session *s;
        bool wanting;
    } context{s, false};
    const imp::SourceRead read{[](void *c, const imp::ReadLimits &limits, imp::SourceGrid *out) {
                                   Read &r = *static_cast<Read *>(c);
                                   GivenImages images(r.s);
                                   imp::SourceGrid g;
                                   imp::Outcome o = imp::readGeoTiffImages(&images, limits, &g);
                                   if (o.ok() && images.wanting) {
                                       r.wanting = true;
                                       return imp::Outcome(imp::Status::badArgument, "the images' samples are wanted");
                                   }
                                   if (o.ok())
                                       o = imp::finishSource(&g,
                                                             dravin::sourceFormatName(dravin::SourceFormat::geotiff),
                                                             static_cast<std::size_t>(r.s->size));
                                   if (o.ok())
                                       *out = std::move(g);
                                   return o;
                               },
                               &context};
    const int status = imp::importToMemory(read, static_cast<std::size_t>(s->size), &options, &result->grid,
                                           &result->grid_size, nullptr, result->message, sizeof result->message);
    return context.wanting ? js::kPixelsWanted : status;
}

}  // extern "C"
