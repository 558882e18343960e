// The NTv2 reader on files made in code: both byte orders, a parent with a
// child, and a table of damaged headers, each refused with its reason
// before anything is allocated from it.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_import.h"
#include "ntv2_fixture.h"

namespace {

namespace imp = dravin::import;

// Returns the outcome's text alone, which is empty on success, so callers compare with "" or look
// for a reason in it. Use readSource itself where the status matters.
std::string read(const std::string &bytes, imp::SourceGrid *g, const imp::ReadLimits &limits = imp::ReadLimits())
{
    return imp::readSource(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), g, limits).text;
}

TEST(Ntv2Reader, reads_a_parent_and_its_child_in_either_byte_order)
{
    // Kept beside the encoded bytes, so that what is read can be compared with what was written.
    const std::vector<ntv2_fixture::Subgrid> f = ntv2_fixture::nestedFixture();
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        imp::SourceGrid g;
        ASSERT_EQ(read(ntv2_fixture::encode(f, big), &g), "");
        EXPECT_EQ(g.format, "NTv2");
        EXPECT_EQ(g.sourceName, "FROM");
        EXPECT_EQ(g.targetName, "TO");
        ASSERT_EQ(g.subgrids.size(), 2u);
        const imp::Subgrid &parent = g.subgrids[0], &child = g.subgrids[1];
        EXPECT_EQ(parent.name, "PARENT");
        // The file's "NONE" becomes -1, and a named parent becomes its index in subgrids.
        EXPECT_EQ(parent.parent, -1);
        EXPECT_EQ(child.parent, 0);
        EXPECT_EQ(parent.columns, 9);
        EXPECT_EQ(parent.rows, 7);
        EXPECT_EQ(child.columns, 13);
        EXPECT_EQ(child.rows, 9);
        // Positive east, degrees.
        EXPECT_DOUBLE_EQ(parent.west, 10.0);
        EXPECT_DOUBLE_EQ(parent.east(), 14.0);
        EXPECT_DOUBLE_EQ(child.south, 51.0);
        EXPECT_DOUBLE_EQ(child.lonStep, 0.125);
        // Every node: the file runs east to west along a row, with
        // longitude shifts positive west.
        for (std::size_t k = 0; k < 2; ++k) {
            const ntv2_fixture::Subgrid &in = f[k];
            const imp::Subgrid &out = g.subgrids[k];
            for (int r = 0; r < out.rows; ++r)
                for (int c = 0; c < out.columns; ++c) {
                    // Column 0 is the western node here but the last of its row in the file: with
                    // 9 columns, c = 0 reads file index 8 of row 0.
                    const std::size_t file = static_cast<std::size_t>(r) * out.columns + (out.columns - 1 - c);
                    const std::size_t mine = static_cast<std::size_t>(r) * out.columns + c;
                    // Exact comparison holds because nodes are reordered and longitudes negated,
                    // neither of which rounds. The stored shifts therefore stay in arc-seconds.
                    ASSERT_EQ(out.latShift[mine], in.latShift[file]);
                    ASSERT_EQ(out.lonShift[mine], -in.lonShiftWest[file]);
                }
        }
    }
}

TEST(Ntv2Reader, the_surface_is_the_finest_subgrids)
{
    imp::SourceGrid g;
    ASSERT_EQ(read(ntv2_fixture::encode(ntv2_fixture::nestedFixture(), false), &g), "");
    const imp::Subgrid &parent = g.subgrids[0], &child = g.subgrids[1];
    double dx, dy;
    // A child node: its own value, not the parent's surface.
    ASSERT_TRUE(imp::sourceShift(g, 11.5, 51.5, &dx, &dy));
    // (11.5 - 11) / 0.125 and (51.5 - 51) / 0.125 are both 4, and the child has 13 nodes a row.
    // sourceShift answers in degrees, hence the division by 3600.
    EXPECT_DOUBLE_EQ(dy, child.latShift[4 * 13 + 4] / 3600.0);
    EXPECT_DOUBLE_EQ(dx, child.lonShift[4 * 13 + 4] / 3600.0);
    // A parent node outside the child; the middle of a parent cell.
    ASSERT_TRUE(imp::sourceShift(g, 13.5, 52.5, &dx, &dy));
    // Column (13.5 - 10) / 0.5 = 7 and row (52.5 - 50) / 0.5 = 5, in rows of 9.
    EXPECT_DOUBLE_EQ(dy, parent.latShift[5 * 9 + 7] / 3600.0);
    ASSERT_TRUE(imp::sourceShift(g, 13.25, 50.25, &dx, &dy));
    // The point is at column 6.5, row 0.5, so the four corners weigh the same: 6 and 7 in row 0,
    // 15 and 16 in row 1. Starting from a double keeps the sum from being rounded in float.
    const double mean = (double{parent.latShift[6]} + parent.latShift[7] + parent.latShift[15] + parent.latShift[16]) / 4.0;
    EXPECT_NEAR(dy, mean / 3600.0, 1e-15);
    // Outside every subgrid: none.
    EXPECT_FALSE(imp::sourceShift(g, 9.9, 51.0, &dx, &dy));
    // The parent ends at 53 N, and a point just past an edge gets no shift rather than an
    // extrapolated one.
    EXPECT_FALSE(imp::sourceShift(g, 12.0, 53.01, &dx, &dy));
}

// Offsets of the fields of the first subgrid header, from the file's start.
constexpr std::size_t kSub = 11 * 16;
// Value of a record, after its 8-byte name. Record r of the first subgrid has it at kSub + 16 * r
// + kValue, so N_LAT, record 5, is at 176 + 80 + 8 = 264.
constexpr std::size_t kValue = 8;

// Copies the host's bytes as they are, so it suits the little-endian encoding on a little-endian
// host. The 4 padding bytes after the number are left alone.
void putInt(std::string *b, std::size_t at, std::int32_t v)
{
    std::memcpy(&(*b)[at], &v, 4);
}

void putDouble(std::string *b, std::size_t at, double v)
{
    std::memcpy(&(*b)[at], &v, 8);
}

// The reason is a part of the expected message, so it should be long enough to tell this refusal
// from the others.
struct Damage {
    const char *name;
    std::function<void(std::string *)> apply;
    const char *reason;
};

TEST(Ntv2Reader, refuses_damaged_headers_with_their_reason)
{
    const std::string good = ntv2_fixture::encode(ntv2_fixture::nestedFixture(), false);
    // The parent's 63 nodes of 16 bytes start at kSub + 11 * 16 = 352, which puts the child's
    // header at 1360. W_LONG -36100 leaves 14300 arc-seconds to E_LONG, 7.94 steps of 1800. The
    // cut at 40 nodes leaves the header whole and its count of 63 unmet.
    const Damage damages[] = {
        {"cut in the overview", [](std::string *b) { b->resize(100); }, "ends inside the overview header"},
        {"NUM_OREC 12", [](std::string *b) { putInt(b, kValue, 12); }, "NUM_OREC is not 11"},
        {"NUM_SREC 10", [](std::string *b) { putInt(b, 16 + kValue, 10); }, "NUM_SREC is not 11"},
        {"no subgrid", [](std::string *b) { putInt(b, 32 + kValue, 0); }, "NUM_FILE 0"},
        {"a billion subgrids", [](std::string *b) { putInt(b, 32 + kValue, 1000000000); }, "NUM_FILE 1000000000"},
        {"minutes", [](std::string *b) { std::memcpy(&(*b)[48 + kValue], "MINUTES ", 8); }, "GS_TYPE"},
        {"renamed record", [](std::string *b) { std::memcpy(&(*b)[kSub + 4 * 16], "S_LAX   ", 8); }, "is not S_LAT"},
        {"zero spacing", [](std::string *b) { putDouble(b, kSub + 8 * 16 + kValue, 0.0); }, "latitude extent"},
        {"north below south", [](std::string *b) { putDouble(b, kSub + 5 * 16 + kValue, 100.0); }, "latitude extent"},
        {"edges not whole steps apart", [](std::string *b) { putDouble(b, kSub + 7 * 16 + kValue, -36100.0); },
         "longitude extent"},
        {"NaN edge", [](std::string *b) { putDouble(b, kSub + 6 * 16 + kValue, std::nan("")); }, "longitude extent"},
        // Refused against the file's size before any limit or allocation.
        {"a vast extent",
         [](std::string *b) {
             // 4,000,000 steps make 4,000,001 rows, and 9 columns of them are 36,000,009 nodes.
             // GS_COUNT is set to match, or the file would be refused for its count before its
             // size was compared.
             putDouble(b, kSub + 5 * 16 + kValue, 180000.0 + 1800.0 * 4e6);
             putInt(b, kSub + 10 * 16 + kValue, 36000009);
         },
         "ends inside its nodes"},
        {"GS_COUNT off by one", [](std::string *b) { putInt(b, kSub + 10 * 16 + kValue, 62); }, "GS_COUNT 62"},
        {"nodes past the end", [](std::string *b) { b->resize(kSub + 11 * 16 + 40 * 16); }, "ends inside its nodes"},
        {"second header cut", [](std::string *b) { b->resize(kSub + 11 * 16 + 63 * 16 + 50); }, "ends inside its header"},
        {"unknown parent", [](std::string *b) { std::memcpy(&(*b)[kSub + 11 * 16 + 63 * 16 + 16 + kValue], "NOBODY  ", 8); },
         "parent NOBODY"},
        {"NaN shift", [](std::string *b) { const float nan = std::nanf(""); std::memcpy(&(*b)[kSub + 11 * 16 + 5 * 16], &nan, 4); },
         "not finite"},
    };
    imp::ReadLimits limits;
    // Well above the 180 nodes of the good file and below the vast extent's, so that case also
    // shows that the file's size is checked before the limit.
    limits.maxNodes = 1000000;
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        std::string bytes = good;
        d.apply(&bytes);
        imp::SourceGrid g;
        const std::string why = read(bytes, &g, limits);
        EXPECT_NE(why.find(d.reason), std::string::npos) << why;
        // A refusal must leave no subgrid behind, even where the first one was sound and the
        // second was damaged.
        EXPECT_TRUE(g.subgrids.empty());
    }
    imp::SourceGrid g;
    // The undamaged file passes under the same limits, so the refusals above come from the damage.
    EXPECT_EQ(read(good, &g, limits), "");

    // Nodes the file holds, but past the limit: too large, not damaged.
    limits.maxNodes = 100;
    // The parent has 63 nodes and the child 117, so the limit of 100 is passed at the child.
    // readSource is called directly because read drops the status.
    const imp::Outcome o = imp::readSource(reinterpret_cast<const unsigned char *>(good.data()), good.size(), &g, limits);
    EXPECT_EQ(o.status, imp::Status::tooLarge);
    EXPECT_NE(o.text.find("more nodes than the limit of 100"), std::string::npos) << o.text;
}

// CHENYX06a in proj-data names the systems DATUM_F and DATUM_T, as PROJ
// and GDAL accept; other names there are still refused.
TEST(Ntv2Reader, reads_the_overview_names_published_files_use)
{
    const std::string good = ntv2_fixture::encode(ntv2_fixture::nestedFixture(), false);
    struct Names {
        const char *from, *to;
        bool read;
    };
    // Names are padded to the full 8 bytes, since that many are copied over the record's name. The
    // second case mixes the two spellings, so each record must be accepted on its own.
    const Names cases[] = {{"DATUM_F ", "DATUM_T ", true}, {"DATUM_F ", "SYSTEM_T", true},
                           {"SYSTEM_X", "SYSTEM_T", false}, {"SYSTEM_F", "DATUM_X ", false}};
    for (const Names &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        std::string bytes = good;
        // Records 5 and 6 of the overview hold the two systems. Their values are untouched, which
        // is why FROM and TO are still expected.
        std::memcpy(&bytes[5 * 16], c.from, 8);
        std::memcpy(&bytes[6 * 16], c.to, 8);
        imp::SourceGrid g;
        const std::string why = read(bytes, &g);
        EXPECT_EQ(why.empty(), c.read) << why;
        if (c.read) {
            EXPECT_EQ(g.sourceName, "FROM");
            EXPECT_EQ(g.targetName, "TO");
        }
    }
}

TEST(SourceFormat, is_told_from_the_content)
{
    imp::SourceGrid g;
    EXPECT_NE(read("not a grid at all", &g).find("neither NTv2, GeoTIFF nor NADCON"), std::string::npos);
    // The length is passed because the text has a zero byte after "II*", where a plain literal
    // would end. These 4 bytes are the little-endian TIFF signature, so the refusal must speak of
    // GeoTIFF and not of an unknown format.
    EXPECT_NE(read(std::string("II*\0garbage", 11), &g).find("GeoTIFF"), std::string::npos);
    // A file that cannot be opened is reported with the system's own text for it.
    EXPECT_NE(imp::readSourcePath("/nonexistent/grid.gsb", &g, imp::ReadLimits(), nullptr).text.find("No such file"),
              std::string::npos);
}

}  // namespace
