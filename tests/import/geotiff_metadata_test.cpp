// The GDAL metadata of a GeoTIFF grid, read as text: entities, items, and
// the offsets' samples.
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

TEST(GeotiffMetadata, items_carry_name_sample_and_decoded_value)
{
    const std::vector<imp::MetadataItem> items = imp::metadataItems(
        "<GDALMetadata>\n"
        "  <Item name=\"grid_name\">A &amp;amp; B</Item>\n"
        "  <Item name=\"DESCRIPTION\" sample=\"1\" role=\"description\">latitude_offset</Item>\n"
        "  <Item name=\"UNITTYPE\" sample=\"123456\">degree</Item>\n"
        "  <Item name=\"cut\">no end\n");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "grid_name");
    EXPECT_EQ(items[0].sample, -1);
    EXPECT_EQ(items[0].value, "A &amp; B");
    EXPECT_EQ(items[1].sample, 1);
    EXPECT_EQ(items[1].value, "latitude_offset");
    // A sample number past five digits names no sample.
    EXPECT_EQ(items[2].sample, -1);
    EXPECT_EQ(imp::findItem(items, "DESCRIPTION", 1), &items[1]);
    EXPECT_EQ(imp::findItem(items, "DESCRIPTION", 0), nullptr);
}

TEST(GeotiffMetadata, offset_samples_from_descriptions_units_and_sign)
{
    const std::vector<imp::MetadataItem> items = imp::metadataItems(
        "<Item name=\"DESCRIPTION\" sample=\"2\">latitude_offset</Item>"
        "<Item name=\"DESCRIPTION\" sample=\"0\">longitude_offset</Item>"
        "<Item name=\"UNITTYPE\" sample=\"2\">degree</Item><Item name=\"UNITTYPE\" sample=\"0\">degree</Item>"
        "<Item name=\"positive_value\" sample=\"0\">west</Item>");
    imp::OffsetSamples s;
    ASSERT_TRUE(imp::offsetSamples(items, 3, &s).ok());
    EXPECT_EQ(s.lat, 2);
    EXPECT_EQ(s.lon, 0);
    EXPECT_EQ(s.unitDegrees, 1.0);
    EXPECT_TRUE(s.lonWest);

    // Each fault refused as a damaged source, with its reason.
    const struct {
        const char *xml;
        int samples;
        const char *reason;
    } kFaults[] = {
        {"", 1, "not two of the image's samples"},
        {"<Item name=\"UNITTYPE\" sample=\"0\">degree</Item>", 2, "different units"},
        {"<Item name=\"UNITTYPE\" sample=\"0\">metre</Item><Item name=\"UNITTYPE\" sample=\"1\">metre</Item>", 2,
         "unit 'metre'"},
        {"<Item name=\"positive_value\" sample=\"1\">up</Item>", 2, "positive_value 'up'"},
        {"<Item name=\"SCALE\" sample=\"0\">2</Item>", 2, "scaled offsets"},
    };
    for (const auto &f : kFaults) {
        imp::OffsetSamples ignored;
        const dravin::Outcome o = imp::offsetSamples(imp::metadataItems(f.xml), f.samples, &ignored);
        EXPECT_EQ(o.status, dravin::Status::damaged) << f.xml;
        EXPECT_NE(o.text.find(f.reason), std::string::npos) << o.text;
    }
}

}  // namespace
