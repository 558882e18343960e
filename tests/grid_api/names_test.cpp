// The calls that name things for the tool and the bindings: a source's
// format by its first bytes, an EPSG code in text, and which of a grid's
// systems a text names.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dravin_grid.h"
#include "grid_fixture.h"
#include "grid_tag.h"

namespace {

// n bytes of padding with text laid at the offsets given.
std::string laid(std::size_t n, std::initializer_list<std::pair<std::size_t, std::string>> texts)
{
    // Each text must end within n: replace() would lengthen the string for one running past it,
    // and the sizes that the cases cut to would no longer hold.
    std::string s(n, ' ');
    for (const auto &[at, text] : texts)
        s.replace(at, text.size(), text);
    return s;
}

// The length goes along with the pointer, so the zero bytes in the TIFF cases count as data and a
// cut string ends where the case cut it.
const char *formatOf(const std::string &bytes)
{
    return dravin_source_format(bytes.data(), bytes.size());
}

TEST(SourceFormat, each_format_is_named_by_its_first_bytes_and_no_further)
{
    // "W GRID" at offset 96 ends at byte 102, so below the first 102 bytes are named NTv1 and the
    // first 101 are not.
    const std::string ntv1 = laid(300, {{0, "HEADER"}, {96, "W GRID"}});
    // "NADGRD" ends at byte 62, yet the cases below want 96 bytes before the answer is NADCON: 95
    // give null although the word is whole.
    const std::string nadcon = laid(300, {{56, "NADGRD"}});
    const struct {
        std::string bytes;
        const char *format;  // null: none
    } cases[] = {
        {laid(300, {{0, "NUM_OREC"}}), "NTv2"},
        {std::string("NUM_OREC", 8), "NTv2"},
        {std::string("NUM_ORE", 7), nullptr},
        {std::string("II*\0", 4), "GeoTIFF"},
        {std::string("II+\0", 4) + std::string(300, '\0'), "GeoTIFF"},
        {std::string("MM\0*", 4), "GeoTIFF"},
        {std::string("MM\0+", 4), "GeoTIFF"},
        {std::string("II*\1", 4), nullptr},
        {std::string("MM*\0", 4), nullptr},
        {std::string("II*", 3), nullptr},
        {nadcon, "NADCON"},
        {nadcon.substr(0, 96), "NADCON"},
        {nadcon.substr(0, 95), nullptr},
        {ntv1, "NTv1"},
        {ntv1.substr(0, 102), "NTv1"},
        {ntv1.substr(0, 101), nullptr},
        {laid(300, {{0, "HEADER"}, {96, "N GRID"}}), nullptr},
        {laid(300, {{0, "CTABLE V2.0"}}), "CTable2"},
        {std::string("CTABLE V2", 9), "CTable2"},
        {std::string("CTABLE V1", 9), nullptr},
        // A grid file is no source; nor are text and nothing.
        {fixture::encode(fixture::makeGrid(4, 0, 2, 0, 2, true)), nullptr},
        {"0.5 1.5\n", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        const char *got = formatOf(c.bytes);
        SCOPED_TRACE(c.bytes.substr(0, 12) + " (" + std::to_string(c.bytes.size()) + " bytes)");
        // EXPECT_EQ compares the two pointers, not their characters, so both calls must return the
        // same string object, or both null. A source shorter than the constant is passed whole,
        // since substr() stops at the end.
        EXPECT_EQ(formatOf(c.bytes.substr(0, DRAVIN_SOURCE_FORMAT_BYTES)), got);
        // The null cases are kept apart so that a wrong answer can be printed: got is streamed
        // only when the check fails, and then it is not null.
        if (c.format == nullptr)
            EXPECT_EQ(got, nullptr) << got;
        else
            EXPECT_STREQ(got, c.format);
    }
    // A length of 300 beside a null pointer shows that the pointer is checked before a byte is
    // read.
    EXPECT_EQ(dravin_source_format(nullptr, 300), nullptr);
}

// The range is 1 to 999999, and 0 stands for no code. Leading zeros, signs, spaces and trailing
// letters are refused rather than skipped, and a number of twenty digits, too large for 64 bits,
// must give 0 and not a wrapped value.
TEST(EpsgCode, reads_epsg_n_and_n_within_the_codes_range)
{
    const struct {
        const char *text;
        int code;
    } cases[] = {
        {"EPSG:4326", 4326}, {"epsg:4326", 4326}, {"Epsg:1", 1},       {"4326", 4326},      {"999999", 999999},
        {"EPSG:999999", 999999}, {"1000000", 0},  {"EPSG:1000000", 0}, {"99999999999999999999", 0},
        {"0", 0},           {"EPSG:0", 0},        {"04326", 0},        {"EPSG:04326", 0},   {"EPSG:", 0},
        {"EPSG", 0},        {"", 0},              {"43a", 0},          {"-4326", 0},        {"+4326", 0},
        {" 4326", 0},       {"EPSG: 4326", 0},    {"EPSG:EPSG:4326", 0}, {"ESRI:4326", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dravin_epsg_code(c.text), c.code) << '"' << c.text << '"';
    EXPECT_EQ(dravin_epsg_code(nullptr), 0);
}

// A grid whose tag names its systems: GPS "NEW" (gpsEpsg), Mas "OLD"
// (masEpsg), opened from memory.
struct Named {
    DravinGrid *grid = nullptr;
    // With tag false the names and codes are ignored and the grid opens from the plain fixture
    // bytes.
    Named(const char *gpsName, int gpsEpsg, const char *masName, int masEpsg, bool tag = true)
    {
        std::string bytes = fixture::encode(fixture::makeGrid(4, 0, 2, 0, 2, true));
        if (tag) {
            dravin::GridTag t = {};
            t.west = 0.5;
            t.east = 1.5;
            t.south = 0.5;
            t.north = 1.5;
            // This flag decides which half of the tag each system goes to: GPS fills the target
            // name and code, Mas the source ones. Turning it alone would swap the sides the tests
            // expect.
            t.gpsIsSourceTarget = true;  // GPS is the target
            dravin::setTagName(t.targetName, gpsName);
            dravin::setTagName(t.sourceName, masName);
            t.targetEpsg = gpsEpsg;
            t.sourceEpsg = masEpsg;
            // The tag is written in place and the string keeps its size, so this has to come
            // before the grid is opened from the same bytes.
            dravin::encodeGridTag(t, reinterpret_cast<unsigned char *>(bytes.data()));
        }
        grid = dravin_grid_open_memory(bytes.data(), bytes.size(), nullptr);
        // A constructor cannot use ASSERT_NE, which returns from its function. After a failed open
        // the test goes on with a null grid, for which dravin_grid_system_side is expected to give
        // DRAVIN_BAD_ARGUMENT.
        EXPECT_NE(grid, nullptr);
    }
    // A copy would hold the same pointer, and the grid would be closed twice.
    Named(const Named &) = delete;
    Named &operator=(const Named &) = delete;
    ~Named() { dravin_grid_close(grid); }
};

// Names match whole and without regard to case, with no trimming: "NE" and "NEWER" both miss
// "NEW". Codes follow the rules of dravin_epsg_code, so "4275" finds Mas but "EPSG:04171" finds
// nothing.
TEST(SystemSide, a_text_names_a_side_by_its_name_or_code)
{
    const Named named("NEW", 4171, "OLD", 4275);
    const struct {
        const char *text;
        int side;
    } cases[] = {
        {"NEW", DRAVIN_SIDE_GPS},
        {"new", DRAVIN_SIDE_GPS},
        {"NeW", DRAVIN_SIDE_GPS},
        {"OLD", DRAVIN_SIDE_MAS},
        {"EPSG:4171", DRAVIN_SIDE_GPS},
        {"epsg:4275", DRAVIN_SIDE_MAS},
        {"4275", DRAVIN_SIDE_MAS},
        {" NEW", DRAVIN_SIDE_NEITHER},
        {"NEW (EPSG:4171)", DRAVIN_SIDE_NEITHER},
        {"NEWER", DRAVIN_SIDE_NEITHER},
        {"NE", DRAVIN_SIDE_NEITHER},
        {"N EW", DRAVIN_SIDE_NEITHER},
        {"EPSG:4326", DRAVIN_SIDE_NEITHER},
        {"EPSG:04171", DRAVIN_SIDE_NEITHER},
        {"4171000000000000000000", DRAVIN_SIDE_NEITHER},
        {"0", DRAVIN_SIDE_NEITHER},
        {"EPSG:0", DRAVIN_SIDE_NEITHER},
        {"", DRAVIN_SIDE_NEITHER},
        {"junk", DRAVIN_SIDE_NEITHER},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dravin_grid_system_side(named.grid, c.text), c.side) << '"' << c.text << '"';
    // A null text or grid is an error, kept apart from DRAVIN_SIDE_NEITHER, the answer to a valid
    // question that matches nothing.
    EXPECT_EQ(dravin_grid_system_side(named.grid, nullptr), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_system_side(nullptr, "NEW"), DRAVIN_BAD_ARGUMENT);
}

TEST(SystemSide, what_a_grid_does_not_record_names_no_side)
{
    // Names without codes: a code, 0 among them, names neither.
    const Named uncoded("NEW", 0, "OLD", 0);
    // An unrecorded code is stored as 0, which is also what dravin_epsg_code gives for "0".
    // Comparing the two without ruling out 0 would name a side here.
    for (const char *text : {"0", "EPSG:0", ""})
        EXPECT_EQ(dravin_grid_system_side(uncoded.grid, text), DRAVIN_SIDE_NEITHER) << text;
    EXPECT_EQ(dravin_grid_system_side(uncoded.grid, "old"), DRAVIN_SIDE_MAS);
    // Codes without names: "" names neither, the code its side.
    const Named unnamed("", 4171, "", 4275);
    EXPECT_EQ(dravin_grid_system_side(unnamed.grid, ""), DRAVIN_SIDE_NEITHER);
    EXPECT_EQ(dravin_grid_system_side(unnamed.grid, "EPSG:4275"), DRAVIN_SIDE_MAS);
    // A grid without the tag has no systems.
    const Named untagged("", 0, "", 0, false);
    // A missing tag is no error: the answer is DRAVIN_SIDE_NEITHER, not DRAVIN_BAD_ARGUMENT, even
    // for a name and a code that the tagged grids above know.
    for (const char *text : {"0", "", "EPSG:4171", "NEW"})
        EXPECT_EQ(dravin_grid_system_side(untagged.grid, text), DRAVIN_SIDE_NEITHER) << text;
}

}  // namespace
