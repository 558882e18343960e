// A GeoTIFF image's offsets from its raw samples, and where its nodes lie
// from its georeferencing tags: plain values, no file.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geotiff_georef.h"
#include "geotiff_samples.h"

namespace imp = dravin::import;

namespace {

// Lays a value out as the raw bytes a sample has in memory, in the byte order of the machine
// running the test. T must be trivially copyable, since memcpy takes its representation as it is.
template <typename T>
std::vector<unsigned char> bytesOf(T v)
{
    std::vector<unsigned char> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

// Each row is a SampleFormat and BitsPerSample pair. For a refused pair the type and byte count
// are placeholders that are not compared; the reason text is checked instead.
TEST(GeotiffSamples, types_are_proj_s_six_and_no_other)
{
    const struct {
        unsigned format, bits;
        bool ok;
        imp::SampleType type;
        std::size_t bytes;
    } kCases[] = {
        {2, 16, true, imp::SampleType::int16, 2},   {1, 16, true, imp::SampleType::uint16, 2},
        {2, 32, true, imp::SampleType::int32, 4},   {1, 32, true, imp::SampleType::uint32, 4},
        {3, 32, true, imp::SampleType::float32, 4}, {3, 64, true, imp::SampleType::float64, 8},
        {1, 8, false, {}, 0},                       {3, 16, false, {}, 0},
        {2, 64, false, {}, 0},                      {4, 32, false, {}, 0},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.bits));
        imp::SampleType t = imp::SampleType::float32;
        const dravin::Outcome o = imp::sampleType(c.format, c.bits, &t);
        // An assertion that fails here ends the whole test, because the checks below depend on
        // knowing whether t was set.
        ASSERT_EQ(o.ok(), c.ok) << o.text;
        if (c.ok) {
            EXPECT_EQ(t, c.type);
            EXPECT_EQ(imp::sampleBytes(t), c.bytes);
        } else {
            // The reason has to quote both numbers, so 8-bit unsigned samples must give
            // "SampleFormat 1 and BitsPerSample 8".
            EXPECT_NE(o.text.find("SampleFormat " + std::to_string(c.format) + " and BitsPerSample " +
                                  std::to_string(c.bits)),
                      std::string::npos)
                << o.text;
        }
    }
}

// Builds an item the way GDAL writes one, with the name following from the first letter of the
// role: "scale" gives SCALE, anything else OFFSET. The role must not be empty for that letter to
// mean something.
imp::MetadataItem role(const char *r, int sample, const char *value)
{
    return {r[0] == 's' ? "SCALE" : "OFFSET", sample, value, r};
}

// The latitude offset in sample 0, the longitude offset in sample 1.
struct ValueCase {
    const char *what;
    std::vector<imp::MetadataItem> items;
    // The text of GDAL_NODATA; an empty string stands for a file that gives none.
    std::string nodata;
    imp::SampleType type;
    // The bytes of one sample in the type above, so their count must match that type.
    std::vector<unsigned char> sample;
    // Which offset is asked for: 0 the latitude, 1 the longitude. As the rule is made with
    // latitude in sample 0 and longitude in sample 1, it is also the sample number the items must
    // carry to have an effect.
    int which;
    // False where the sample is NaN or equals the nodata value; the expected value below is then
    // not compared.
    bool holdsData;
    float value;
};

// Each row builds a rule from metadata items and applies it to one raw sample. For example, int16
// -12345 with scale 0.0001 and offset 2.5 gives -1.2345 + 2.5 = 1.2655, rounded to float only at
// the end. A missing scale counts as 1 and a missing offset as 0, so a row without items expects
// the sample itself.
TEST(GeotiffSamples, offsets_are_sample_times_scale_plus_offset_in_double)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rows that expect a value compute it in double and then cast, the same order the test demands
    // of the code. The scaled overflow row has -30000 * 1e38 = -3e42, which a double holds but a
    // float does not, hence minus infinity.
    const ValueCase kCases[] = {
        {"no scale: the sample", {}, "", imp::SampleType::int16, bytesOf<std::int16_t>(-7), 0, true, -7.0f},
        {"scale and offset of the latitude sample",
         {role("scale", 0, "0.0001"), role("offset", 0, "2.5")},
         "",
         imp::SampleType::int16,
         bytesOf<std::int16_t>(-12345),
         0,
         true,
         static_cast<float>(-12345 * 0.0001 + 2.5)},
        {"the latitude's scale is not the longitude's",
         {role("scale", 0, "0.0001"), role("offset", 0, "2.5")},
         "",
         imp::SampleType::uint16,
         bytesOf<std::uint16_t>(65535),
         1,
         true,
         65535.0f},
        {"the longitude's own",
         {role("scale", 1, "-0.5"), role("offset", 1, "1e-3")},
         "",
         imp::SampleType::uint32,
         bytesOf<std::uint32_t>(4000000000u),
         1,
         true,
         static_cast<float>(4000000000.0 * -0.5 + 1e-3)},
        // In float, 2^24 + 1 would be 2^24 before the offset: 0, not 1.
        {"in double before float",
         {role("offset", 0, "-16777216")},
         "",
         imp::SampleType::int32,
         bytesOf<std::int32_t>(16777217),
         0,
         true,
         1.0f},
        // PROJ reads the role, not the item's name.
        {"a SCALE item without its role counts for nothing",
         {{"SCALE", 0, "10", ""}},
         "",
         imp::SampleType::int16,
         bytesOf<std::int16_t>(3),
         0,
         true,
         3.0f},
        {"the last scale of a sample counts",
         {role("scale", 0, "10"), role("scale", 0, "0.5")},
         "",
         imp::SampleType::int16,
         bytesOf<std::int16_t>(3),
         0,
         true,
         1.5f},
        {"float64 to float", {}, "", imp::SampleType::float64, bytesOf(0.1), 1, true, 0.1f},
        {"float64 past float's range: infinite, not undefined",
         {},
         "",
         imp::SampleType::float64,
         bytesOf(1e300),
         0,
         true,
         std::numeric_limits<float>::infinity()},
        {"scaled past float's range",
         {role("scale", 0, "1e38")},
         "",
         imp::SampleType::int16,
         bytesOf<std::int16_t>(-30000),
         0,
         true,
         -std::numeric_limits<float>::infinity()},
        {"the nodata value", {role("scale", 0, "0.001")}, "-32768", imp::SampleType::int16,
         bytesOf<std::int16_t>(-32768), 0, false, 0},
        {"next to the nodata value", {role("scale", 0, "0.001")}, "-32768", imp::SampleType::int16,
         bytesOf<std::int16_t>(-32767), 0, true, static_cast<float>(-32767 * 0.001)},
        // Compared as float, as PROJ compares it.
        {"equal to the nodata value as float", {}, "0.1", imp::SampleType::float64, bytesOf(0.1000000001), 0,
         false, 0},
        {"NaN", {}, "", imp::SampleType::float32, bytesOf(nan), 1, false, 0},
        {"NaN with a NaN nodata value", {}, "nan", imp::SampleType::float32, bytesOf(nan), 0, false, 0},
        {"a number with a NaN nodata value", {}, "nan", imp::SampleType::float32, bytesOf(2.0f), 0, true, 2.0f},
    };
    for (const ValueCase &c : kCases) {
        SCOPED_TRACE(c.what);
        imp::SampleRule rule;
        // The 0 and 1 are the latitude and longitude sample numbers that every row of the table
        // assumes.
        const dravin::Outcome o = imp::sampleRule(c.items, c.nodata, 0, 1, c.type, &rule);
        ASSERT_TRUE(o.ok()) << o.text;
        // No row expects -999, so a call that reports data without storing a value fails the
        // comparison below.
        float v = -999.0f;
        ASSERT_EQ(imp::offsetValue(rule, c.which, c.sample.data(), &v), c.holdsData);
        if (c.holdsData) {
            // Compared exactly, not within a tolerance: the expected number is already rounded to
            // float, and equality also holds for the infinities. A NaN could not be checked this
            // way, but those rows hold no data and stop at the line above.
            EXPECT_EQ(v, c.value);
        }
    }
}

// The whole text must be a number: "1,5" is refused, not read as 1. Scales and offsets must also
// be finite, so "inf" is refused, and so is "1e999", which is beyond the range of a double.
// GDAL_NODATA is judged more loosely, as "nan" is accepted there in the table of the test before.
TEST(GeotiffSamples, a_scale_offset_or_nodata_that_is_no_number_is_refused)
{
    const struct {
        std::vector<imp::MetadataItem> items;
        const char *nodata, *refused;
    } kCases[] = {
        {{role("scale", 1, "abc")}, "", "the scale of sample 1 ('abc') is not a finite number"},
        {{role("offset", 0, "1,5")}, "", "the offset of sample 0 ('1,5')"},
        {{role("scale", 0, "inf")}, "", "the scale of sample 0 ('inf')"},
        {{role("scale", 0, "1e999")}, "", "the scale of sample 0 ('1e999')"},
        {{role("offset", 0, "")}, "", "the offset of sample 0 ('')"},
        {{}, "none", "GDAL_NODATA 'none' is not a number"},
    };
    for (const auto &c : kCases) {
        imp::SampleRule rule;
        const dravin::Outcome o = imp::sampleRule(c.items, c.nodata, 0, 1, imp::SampleType::int16, &rule);
        EXPECT_EQ(o.status, dravin::Status::damaged);
        // Only a part of the reason is looked for, so the wording around it may change without
        // breaking the test; the sample number and the quoted text may not.
        EXPECT_NE(o.text.find(c.refused), std::string::npos) << o.text;
    }
    // A scale on a sample that is neither offset is not read.
    imp::SampleRule rule;
    // The rule is for samples 0 and 1. The same "abc" on sample 1 is refused in the table above,
    // so success here shows that the sample number decides.
    EXPECT_TRUE(imp::sampleRule({role("scale", 2, "abc")}, "", 0, 1, imp::SampleType::int16, &rule).ok());
}

// One set of georeferencing tags with either the lattice of nodes or the refusal that must follow.
// An empty vector stands for an absent tag.
struct GeorefCase {
    const char *what;
    // The matrix has 16 values, row by row; the scale has x, y and z; a tie point has a pixel's
    // column, row and depth, then the x, y and z it lies at.
    std::vector<double> matrix, scale, tiepoint;
    // With pixel-is-area the tags place the corner of a pixel, while the node is at its centre,
    // half a step further along both axes.
    bool area;
    std::uint32_t width, length;
    const char *refused;  // null: these nodes
    // The south-west node, whichever row comes first in the image, and the steps, positive in both
    // row orders.
    double west, south, lonStep, latStep;
    // True where the first image row is the southernmost; this flag carries the row direction that
    // the positive latStep does not show.
    bool bottomUp;
};

// The accepted rows describe one lattice in different ways, so they share west 10 and south 50.5 =
// 52 - 3 * 0.5. The tie point at pixel (2, 1) gives 10.5 - 2 * 0.25 = 10 and 51.5 + 0.5 = 52; the
// pixel-is-area one gives 9.875 + 0.125 = 10 and 52.25 - 0.25 = 52. In the last row four steps of
// 1e308 overflow a double, so the east edge is not finite although each tag value is.
TEST(GeotiffGeoref, nodes_from_the_matrix_or_the_scale_and_tie_point)
{
    // 5 x 4 nodes 0.25 and 0.5 apart, the north-west node at (10, 52).
    const std::vector<double> northUp = {0.25, 0, 0, 10, 0, -0.5, 0, 52, 0, 0, 0, 0, 0, 0, 0, 1};
    // The row step is positive here, so the first row lies at 50.5 and the fourth at 50.5 + 3 *
    // 0.5 = 52.
    const std::vector<double> bottomUp = {0.25, 0, 0, 10, 0, 0.5, 0, 50.5, 0, 0, 0, 0, 0, 0, 0, 1};
    const std::vector<double> scale = {0.25, 0.5, 0}, tie = {0, 0, 0, 10, 52, 0};
    const GeorefCase kCases[] = {
        {"scale and tie point", {}, scale, tie, false, 5, 4, nullptr, 10, 50.5, 0.25, 0.5, false},
        {"a tie point at another pixel", {}, scale, {2, 1, 0, 10.5, 51.5, 0}, false, 5, 4, nullptr, 10, 50.5, 0.25,
         0.5, false},
        {"pixel is area: half a pixel in", {}, scale, {0, 0, 0, 9.875, 52.25, 0}, true, 5, 4, nullptr, 10, 50.5,
         0.25, 0.5, false},
        {"a matrix, north up", northUp, {}, {}, false, 5, 4, nullptr, 10, 50.5, 0.25, 0.5, false},
        {"a matrix before the scale and tie point", northUp, {1, 1, 0}, {0, 0, 0, 0, 0, 0}, false, 5, 4, nullptr, 10,
         50.5, 0.25, 0.5, false},
        // The first row the southernmost.
        {"a matrix, bottom up", bottomUp, {}, {}, false, 5, 4, nullptr, 10, 50.5, 0.25, 0.5, true},
        {"a matrix, bottom up, pixel is area: half a pixel north",
         {0.25, 0, 0, 9.875, 0, 0.5, 0, 50.25, 0, 0, 0, 0, 0, 0, 0, 1}, {}, {}, true, 5, 4, nullptr, 10, 50.5, 0.25,
         0.5, true},
        {"a negative pixel scale, bottom up", {}, {0.25, -0.5, 0}, {0, 0, 0, 10, 50.5, 0}, false, 5, 4, nullptr, 10,
         50.5, 0.25, 0.5, true},
        // A matrix of another count is not read: the scale and tie point are.
        {"a matrix of 12 values", std::vector<double>(12, 1.0), scale, tie, false, 5, 4, nullptr, 10, 50.5, 0.25, 0.5,
         false},
        {"rotation", {0.25, 0.01, 0, 10, 0, -0.5, 0, 52, 0, 0, 0, 0, 0, 0, 0, 1}, {}, {}, false, 5, 4,
         "ModelTransformation rotates the image", 0, 0, 0, 0, false},
        {"shear", {0.25, 0, 0, 10, 0.01, -0.5, 0, 52, 0, 0, 0, 0, 0, 0, 0, 1}, {}, {}, false, 5, 4,
         "ModelTransformation rotates the image", 0, 0, 0, 0, false},
        {"no georeferencing", {}, {}, tie, false, 5, 4, "ModelPixelScale or ModelTiepoint missing", 0, 0, 0, 0, false},
        {"a scale of 2 values", {}, {0.25, 0.5}, tie, false, 5, 4, "ModelPixelScale of 2 values", 0, 0, 0, 0, false},
        {"two tie points", {}, scale, {0, 0, 0, 10, 52, 0, 4, 3, 0, 11, 50.5, 0}, false, 5, 4,
         "ModelTiepoint of 12 values", 0, 0, 0, 0, false},
        {"westward", {}, {-0.25, 0.5, 0}, tie, false, 5, 4, "unusable", 0, 0, 0, 0, false},
        {"no latitude step", {}, {0.25, 0, 0}, tie, false, 5, 4, "unusable", 0, 0, 0, 0, false},
        {"NaN", {}, scale, {0, 0, 0, NAN, 52, 0}, false, 5, 4, "unusable", 0, 0, 0, 0, false},
        {"an extent past the doubles", {}, {1e308, 0.5, 0}, tie, false, 5, 4, "extent unusable", 0, 0, 0, 0, false},
    };
    for (const GeorefCase &c : kCases) {
        SCOPED_TRACE(c.what);
        imp::GeoTags tags;
        // An absent tag is passed as a null pointer with count 0. The pointers lead into the
        // vectors of the table, which outlive the call.
        tags.matrix = c.matrix.empty() ? nullptr : c.matrix.data();
        tags.matrixCount = static_cast<std::uint32_t>(c.matrix.size());
        tags.pixelScale = c.scale.empty() ? nullptr : c.scale.data();
        tags.pixelScaleCount = static_cast<std::uint32_t>(c.scale.size());
        tags.tiepoint = c.tiepoint.empty() ? nullptr : c.tiepoint.data();
        tags.tiepointCount = static_cast<std::uint32_t>(c.tiepoint.size());
        tags.pixelIsArea = c.area;
        imp::NodeLattice n{};
        const dravin::Outcome o = imp::nodeLattice(tags, c.width, c.length, &n);
        if (c.refused != nullptr) {
            EXPECT_EQ(o.status, dravin::Status::damaged);
            EXPECT_NE(o.text.find(c.refused), std::string::npos) << o.text;
            continue;
        }
        ASSERT_TRUE(o.ok()) << o.text;
        // Exact comparison works because the coordinates and steps of the accepted rows are sums
        // of powers of two, so adding and multiplying them rounds nothing. A row with a step such
        // as 0.1 would need a tolerance.
        EXPECT_EQ(n.west, c.west);
        EXPECT_EQ(n.south, c.south);
        EXPECT_EQ(n.lonStep, c.lonStep);
        EXPECT_EQ(n.latStep, c.latStep);
        EXPECT_EQ(n.bottomUp, c.bottomUp);
    }
}

// A GeoKeyDirectory is a header of four values, the version first and the number of keys last,
// then four values for each key. Eight values therefore hold one key; three do not fill the
// header, and six break off within the first key.
TEST(GeotiffGeoref, the_key_directory_is_whole_entries_of_version_1)
{
    const struct {
        std::vector<std::uint16_t> keys;
        const char *refused;
    } kCases[] = {
        {{1, 1, 0, 0}, nullptr},
        {{1, 1, 1, 1, 1024, 0, 1, 2}, nullptr},
        {{1, 1, 0}, "GeoKeyDirectory of 3 values"},
        {{1, 1, 0, 1, 1024, 0}, "GeoKeyDirectory of 6 values"},
        {{2, 1, 0, 0}, "GeoKeyDirectory version 2"},
    };
    for (const auto &c : kCases) {
        // The count passed is of 16-bit values, not of keys or bytes.
        const dravin::Outcome o =
            imp::geoKeyDirectory(c.keys.data(), static_cast<std::uint32_t>(c.keys.size()));
        if (c.refused == nullptr) {
            EXPECT_TRUE(o.ok()) << o.text;
        } else {
            EXPECT_EQ(o.status, dravin::Status::damaged);
            EXPECT_NE(o.text.find(c.refused), std::string::npos) << o.text;
        }
    }
}

}  // namespace
