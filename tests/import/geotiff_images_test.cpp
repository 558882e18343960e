// A GeoTIFF grid from decoded images, with a decoder made in code: which
// images' pixels are asked for and when, the lattice and shifts made of
// them, and the decoder's failures passed on.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geotiff_images.h"

namespace imp = dravin::import;

namespace {

// Images given as tags and planes (rows from the north); notes which
// images' pixels the reader asks for.
class MadeImages : public imp::TiffImages {
public:
    struct Image {
        imp::TiffTags tags;
        std::vector<double> lat, lon;  // the samples, in double
    };
    std::vector<Image> images;
    std::uint64_t size = 100000;
    std::string unreadableAfter;  // the reason the directory after the last fails, if any
    std::string pixelFailure;     // the reason pixels fail, if any
    std::vector<int> asked;

    bool next(imp::TiffTags *tags, imp::Outcome *why) override
    {
        if (++at_ >= static_cast<int>(images.size())) {
            if (!unreadableAfter.empty())
                *why = imp::Outcome(imp::Status::damaged, unreadableAfter);
            return false;
        }
        *tags = images[static_cast<std::size_t>(at_)].tags;
        return true;
    }
    imp::Outcome pixels(const imp::TiffTags &t, const imp::OffsetSamples &, const imp::SampleRule &rule,
                        bool bottomUp, imp::Subgrid *s) override
    {
        asked.push_back(at_);
        if (!pixelFailure.empty())
            return imp::Outcome(imp::Status::damaged, pixelFailure);
        const Image &i = images[static_cast<std::size_t>(at_)];
        if (imp::Outcome o = imp::planeOffsets(i.lat, t.width, t.length, bottomUp, rule, 0, &s->latShift); !o.ok())
            return o;
        return imp::planeOffsets(i.lon, t.width, t.length, bottomUp, rule, 1, &s->lonShift);
    }
    std::uint64_t fileSize() const override { return size; }

private:
    int at_ = -1;
};

// A 3 x 2 image of two float32 samples, its first node at (10, 50), half
// a degree apart, PixelIsPoint, with the GDAL metadata given.
MadeImages::Image image(const std::string &metadata = "", std::uint32_t subfileType = 0)
{
    MadeImages::Image i;
    imp::TiffTags &t = i.tags;
    t.hasSize = true;
    t.width = 3;
    t.length = 2;
    t.bitsPerSample = 32;
    t.sampleFormat = 3;
    t.samplesPerPixel = 2;
    t.subfileType = subfileType;
    t.pixelScale = {0.5, 0.5, 0};
    t.tiepoint = {0, 0, 0, 10, 50, 0};
    t.geoKeys = {1, 1, 0, 1, 1025, 0, 1, 2};
    t.gdalMetadata = metadata;
    i.lat = {1, 2, 3, 4, 5, 6};  // the northern row first
    i.lon = {10, 20, 30, 40, 50, 60};
    return i;
}

const std::string kDescribed =
    "<GDALMetadata><Item name=\"DESCRIPTION\" sample=\"0\" role=\"description\">latitude_offset</Item>"
    "<Item name=\"DESCRIPTION\" sample=\"1\" role=\"description\">longitude_offset</Item>"
    "<Item name=\"positive_value\" sample=\"1\">west</Item></GDALMetadata>";
const std::string kAccuracies =
    "<GDALMetadata><Item name=\"DESCRIPTION\" sample=\"0\" role=\"description\">latitude_offset_accuracy</Item>"
    "<Item name=\"DESCRIPTION\" sample=\"1\" role=\"description\">longitude_offset_accuracy</Item></GDALMetadata>";

TEST(GeotiffImages, pixels_are_asked_of_the_images_read_only_and_made_a_subgrid_from_the_south)
{
    MadeImages made;
    made.images = {image(kDescribed), image("", 1), image(kAccuracies)};  // then an overview, accuracies
    imp::SourceGrid grid;
    ASSERT_TRUE(imp::readGeoTiffImages(&made, imp::ReadLimits(), &grid).ok());
    EXPECT_EQ(made.asked, std::vector<int>{0});
    ASSERT_EQ(grid.subgrids.size(), 1u);
    const imp::Subgrid &s = grid.subgrids[0];
    EXPECT_EQ(s.west, 10);
    EXPECT_EQ(s.south, 49.5);
    EXPECT_EQ(s.columns, 3);
    EXPECT_EQ(s.rows, 2);
    EXPECT_EQ(s.unitDegrees, 1.0 / 3600.0);
    // The southern row first; positive west made positive east.
    EXPECT_EQ(s.latShift, (std::vector<float>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(s.lonShift, (std::vector<float>{-40, -50, -60, -10, -20, -30}));
}

// The rule of the image's own tags and metadata reaches its pixels: int16
// samples scaled and offset, a nodata value, and a ModelTransformation
// whose rows run from the south.
TEST(GeotiffImages, the_samples_rule_and_row_order_come_from_the_image)
{
    MadeImages made;
    made.images = {image("<GDALMetadata><Item name=\"SCALE\" sample=\"0\" role=\"scale\">0.5</Item>"
                         "<Item name=\"OFFSET\" sample=\"1\" role=\"offset\">-100</Item></GDALMetadata>")};
    imp::TiffTags &t = made.images[0].tags;
    t.bitsPerSample = 16;
    t.sampleFormat = 2;
    t.gdalNodata = "-32768";
    t.pixelScale.clear();
    t.tiepoint.clear();
    // From the south-west node (10, 49.5), rows northward.
    t.matrix = {0.5, 0, 0, 10, 0, 0.5, 0, 49.5, 0, 0, 0, 0, 0, 0, 0, 1};
    imp::SourceGrid grid;
    ASSERT_TRUE(imp::readGeoTiffImages(&made, imp::ReadLimits(), &grid).ok());
    const imp::Subgrid &s = grid.subgrids[0];
    EXPECT_EQ(s.west, 10);
    EXPECT_EQ(s.south, 49.5);
    // The first row given is the southern one.
    EXPECT_EQ(s.latShift, (std::vector<float>{0.5f, 1, 1.5f, 2, 2.5f, 3}));
    EXPECT_EQ(s.lonShift, (std::vector<float>{-90, -80, -70, -60, -50, -40}));

    MadeImages holed;
    holed.images = made.images;
    holed.images[0].lon[4] = -32768;
    const imp::Outcome o = imp::readGeoTiffImages(&holed, imp::ReadLimits(), &grid);
    EXPECT_EQ(o.text.rfind("GeoTIFF: image 1: row 1, column 1 holds no data", 0), 0u) << o.text;
}

TEST(GeotiffImages, refusals_come_before_any_pixels_are_asked)
{
    const struct {
        const char *what;
        std::uint32_t width, length;
        std::uint64_t fileSize;
        imp::Status status;
        const char *text;
    } kCases[] = {
        {"more than the file can hold", 10000, 10000, 516, imp::Status::damaged,
         "GeoTIFF: image 1: 10000 x 10000 pixels of 2 samples (800000000 bytes) can't come from a file of 516 bytes"},
        {"more than a file of its size may cost", 1000, 1000, 8259, imp::Status::tooLarge,
         "GeoTIFF: image 1: 1000 x 1000 pixels of 2 samples (8000000 bytes) from a file of 8259 bytes: more than 64"},
    };
    for (const auto &c : kCases) {
        MadeImages made;
        made.images = {image()};
        made.images[0].tags.width = c.width;
        made.images[0].tags.length = c.length;
        made.size = c.fileSize;
        imp::SourceGrid grid;
        const imp::Outcome o = imp::readGeoTiffImages(&made, imp::ReadLimits(), &grid);
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_EQ(o.text.rfind(c.text, 0), 0u) << c.what << ": " << o.text;
        EXPECT_TRUE(made.asked.empty()) << c.what;
    }
}

TEST(GeotiffImages, the_decoders_failures_are_passed_on_naming_the_image)
{
    MadeImages unreadable;
    unreadable.images = {image()};
    unreadable.unreadableAfter = "IFD looping";
    imp::SourceGrid grid;
    imp::Outcome o = imp::readGeoTiffImages(&unreadable, imp::ReadLimits(), &grid);
    EXPECT_EQ(o.status, imp::Status::damaged);
    EXPECT_EQ(o.text, "GeoTIFF: image 2 unreadable (IFD looping)");

    MadeImages failing;
    failing.images = {image()};
    failing.pixelFailure = "row 0 unreadable (invalid block type)";
    o = imp::readGeoTiffImages(&failing, imp::ReadLimits(), &grid);
    EXPECT_EQ(o.status, imp::Status::damaged);
    EXPECT_EQ(o.text, "GeoTIFF: image 1: row 0 unreadable (invalid block type)");
}

}  // namespace
