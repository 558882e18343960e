// The GDAL metadata of a GeoTIFF grid, read as text: entities, items, and
// the offsets' samples.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geotiff_metadata.h"

namespace imp = dravin::import;

namespace {

TEST(GeotiffMetadata, entities_decode_once_left_to_right)
{
    const struct {
        const char *text, *decoded;
    } kCases[] = {
        // An escaped entity stays an entity: it was decoded again, to "&".
        {"&amp;amp;", "&amp;"},
        {"&amp;lt;b&amp;gt;", "&lt;b&gt;"},
        {"&lt;b&gt; &quot;q&quot; &apos;a&apos;", "<b> \"q\" 'a'"},
        {"Sch&amp;Co", "Sch&Co"},
        {"&amp", "&amp"},
        {"&nbsp; & ;", "&nbsp; & ;"},
        {"", ""},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(imp::unescapeXml(c.text), c.decoded) << c.text;
}

TEST(GeotiffMetadata, items_carry_name_sample_role_and_decoded_value)
{
    const std::vector<imp::MetadataItem> items = imp::metadataItems(
        "<GDALMetadata>\n"
        "  <Item name=\"grid_name\">A &amp;amp; B</Item>\n"
        "  <Item name=\"DESCRIPTION\" sample=\"1\" role=\"description\">latitude_offset</Item>\n"
        "  <Item name=\"UNITTYPE\" sample=\"123456\">degree</Item>\n"
        "  <Item name=\"DESCRIPTION\" sample=\"1\">longitude_offset</Item>\n"
        "  <Item name=\"cut\">no end\n");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].name, "grid_name");
    EXPECT_EQ(items[0].sample, -1);
    EXPECT_EQ(items[0].value, "A &amp; B");
    EXPECT_EQ(items[0].role, "");
    EXPECT_EQ(items[1].sample, 1);
    EXPECT_EQ(items[1].value, "latitude_offset");
    EXPECT_EQ(items[1].role, "description");
    // A sample number past five digits names no sample.
    EXPECT_EQ(items[2].sample, -1);
    // The later of two items of a name and sample replaces the earlier.
    EXPECT_EQ(imp::findItem(items, "DESCRIPTION", 1), &items[3]);
    EXPECT_EQ(imp::findItem(items, "DESCRIPTION", 0), nullptr);
}

constexpr double kSecond = 1.0 / 3600.0;
constexpr double kRadian = 180.0 / 3.14159265358979323846;

// An image: its NewSubfileType, its samples and, per sample, DESCRIPTION,
// UNITTYPE and positive_value ("" for none).
struct Image {
    std::uint32_t subfile;
    int samples;
    std::vector<imp::MetadataItem> items;
};

Image image(int samples, std::vector<std::string> description = {}, std::vector<std::string> unit = {},
            std::vector<std::string> positive = {}, std::uint32_t subfile = 0)
{
    Image im{subfile, samples, {}};
    const struct {
        const char *name;
        const std::vector<std::string> &values;
    } kinds[] = {{"DESCRIPTION", description}, {"UNITTYPE", unit}, {"positive_value", positive}};
    for (const auto &k : kinds)
        for (std::size_t i = 0; i < k.values.size(); ++i)
            if (!k.values[i].empty())
                im.items.push_back({k.name, static_cast<int>(i), k.values[i], ""});
    return im;
}

imp::OffsetSamples carried(int lat, int lon, double unit, bool west)
{
    imp::OffsetSamples b;
    b.lat = lat;
    b.lon = lon;
    b.unitDegrees = unit;
    b.lonWest = west;
    return b;
}

struct Case {
    const char *what;
    Image image;
    bool first;
    imp::OffsetSamples before;
    // What follows: skipped, or these offsets, or refused for this reason.
    bool skip;
    imp::OffsetSamples after;
    const char *refused;
};

// Which images are subgrids and which samples are their offsets, as PROJ
// decides it: a table of images, each with what the image before it left,
// and the offsets, the skip or the refusal that follows.
TEST(GeotiffMetadata, offset_samples_follow_proj_image_by_image)
{
    const imp::OffsetSamples start;
    const imp::OffsetSamples swappedWestDegrees = carried(1, 0, 1.0, true);
    const Case cases[] = {
        {"no metadata: sample 0 latitude, 1 longitude, arc-seconds, east", image(2), true, start, false,
         carried(0, 1, kSecond, false), nullptr},
        {"described in the other order, with accuracies", image(4, {"longitude_offset", "latitude_offset", "a", "b"}),
         true, start, false, carried(1, 0, kSecond, false), nullptr},
        {"west on the described longitude offset", image(2, {"latitude_offset", "longitude_offset"}, {}, {"", "west"}),
         true, start, false, carried(0, 1, kSecond, true), nullptr},
        // PROJ reads positive_value only on a sample it knows as the
        // longitude offset: undescribed, the offsets stay positive east.
        {"west on an undescribed band", image(2, {}, {}, {"", "west"}), true, start, false,
         carried(0, 1, kSecond, false), nullptr},
        {"radians", image(2, {}, {"radian", "radian"}), true, start, false, carried(0, 1, kRadian, false), nullptr},
        {"degrees", image(2, {}, {"degree", "degree"}), true, start, false, carried(0, 1, 1.0, false), nullptr},
        // What the image before said holds where this one says nothing.
        {"an undescribed image after a described one", image(2), false, swappedWestDegrees, false,
         swappedWestDegrees, nullptr},
        // As in PROJ, a sample's later description replaces its earlier.
        {"a sample described twice",
         Image{0,
               2,
               {{"DESCRIPTION", 0, "latitude_offset", ""},
                {"DESCRIPTION", 1, "latitude_offset", ""},
                {"DESCRIPTION", 1, "longitude_offset", ""}}},
         true, start, false, carried(0, 1, kSecond, false), nullptr},
        {"east named after west", image(2, {"longitude_offset", "latitude_offset"}, {}, {"east", ""}), false,
         swappedWestDegrees, false, carried(1, 0, 1.0, false), nullptr},
        {"an overview after the first image", image(2, {}, {}, {}, 1), false, start, true, start, nullptr},
        {"a page after the first image", image(2, {}, {}, {}, 2), false, start, false, start, nullptr},
        {"one sample after the first image", image(1), false, start, true, start, nullptr},
        {"an image of accuracies after the first",
         image(2, {"latitude_offset_accuracy", "longitude_offset_accuracy"}), false, start, true, start, nullptr},
        {"an overview first", image(2, {}, {}, {}, 1), true, start, false, start, "the first image is an overview"},
        {"one sample first", image(1), true, start, false, start, "fewer than two samples"},
        {"accuracies first", image(2, {"latitude_offset_accuracy", "longitude_offset_accuracy"}), true, start, false,
         start, "names neither latitude_offset nor longitude_offset"},
        {"latitude without longitude", image(2, {"latitude_offset", "x"}), false, start, false, start,
         "latitude_offset named without longitude_offset"},
        {"carried samples past this image's", image(2), false, carried(2, 3, kSecond, false), false, start,
         "are not the image's"},
        {"one unit given", image(2, {}, {"arc-second", ""}), true, start, false, start, "different units"},
        {"metres", image(2, {}, {"metre", "metre"}), true, start, false, start, "unit 'metre'"},
        {"north", image(2, {"latitude_offset", "longitude_offset"}, {}, {"", "north"}), true, start, false, start,
         "positive_value 'north'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        imp::OffsetSamples b = c.before;
        bool skip = true;
        const dravin::Outcome o =
            imp::offsetSamples(c.image.items, c.image.subfile, c.image.samples, c.first, &b, &skip);
        if (c.refused != nullptr) {
            EXPECT_EQ(o.status, dravin::Status::damaged);
            EXPECT_NE(o.text.find(c.refused), std::string::npos) << o.text;
            continue;
        }
        ASSERT_TRUE(o.ok()) << o.text;
        EXPECT_EQ(skip, c.skip);
        if (c.skip)
            continue;
        EXPECT_EQ(b.lat, c.after.lat);
        EXPECT_EQ(b.lon, c.after.lon);
        EXPECT_DOUBLE_EQ(b.unitDegrees, c.after.unitDegrees);
        EXPECT_EQ(b.lonWest, c.after.lonWest);
    }
}

}  // namespace
