// The importer on the two-level NTv2 fixture: the lattice it chooses, the
// frame and its margin, the grid's values at the source's nodes and beyond
// its edges, the GPS side, and the defined-area tag, which LoadFile leaves
// uninterpreted.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dravin.h"
#include "grid_import.h"
#include "grid_loader.h"
#include "grid_tag.h"
#include "interpolation.h"
#include "library_state.h"
#include "ntv2_fixture.h"
#include "offset_grid.h"
#include "outcome_assert.h"

namespace {

namespace imp = dravin::import;
using Import = testing_state::EmptyGridTest;

imp::SourceGrid nested()
{
    const std::string bytes = ntv2_fixture::encode(ntv2_fixture::nestedFixture(), false);
    imp::SourceGrid g;
    EXPECT_TRUE(succeeded(imp::readSource(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &g)));
    return g;
}

// A single subgrid with the spacings and edges of BETA2007: 1/6 degree in
// longitude from 5.5, 0.1 in latitude from 47.
imp::SourceGrid betaLike()
{
    const ntv2_fixture::Subgrid s = ntv2_fixture::subgridFrom(
        "B", "NONE", 5.5, 47.0, 1.0 / 6, 0.1, 7, 5, [](double x, double y) { return 0.5 + 0.01 * x * y; },
        [](double x, double) { return 1.0 - 0.02 * x; });
    const std::string bytes = ntv2_fixture::encode({s}, false);
    imp::SourceGrid g;
    EXPECT_TRUE(succeeded(imp::readSource(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &g)));
    return g;
}

TEST(ImportPlan, takes_the_least_common_multiple_of_the_denominators)
{
    std::string why;
    EXPECT_EQ(imp::naturalSubdivisions(nested(), &why), 8);
    EXPECT_EQ(imp::naturalSubdivisions(betaLike(), &why), 30);

    imp::ImportPlan plan;
    ASSERT_TRUE(succeeded(imp::planSource(nested(), imp::ImportOptions(), &plan)));
    EXPECT_EQ(plan.subdivisions, 8);
    EXPECT_TRUE(plan.exactLattice);
    // The largest shift is about 3.4 arc-seconds, under one cell: two
    // cells that hold the edge's shift and two that taper it, then whole
    // degrees around them and the last column.
    EXPECT_EQ(plan.marginCells, 4);
    EXPECT_EQ(plan.holdCells, 2);
    EXPECT_EQ(plan.xMin, 9);
    EXPECT_EQ(plan.xMax, 15);
    EXPECT_EQ(plan.yMin, 49);
    EXPECT_EQ(plan.yMax, 54);
    EXPECT_EQ(plan.rowStride, 6 * 8);
    EXPECT_EQ(plan.recordCount, (5 * 8 + 1) * 6 * 8 + 1);

    imp::ImportOptions other;
    other.subdivisions = 12;
    ASSERT_TRUE(succeeded(imp::planSource(nested(), other, &plan)));
    EXPECT_FALSE(plan.exactLattice);
}

TEST(ImportPlan, refuses_a_lattice_past_the_limit_and_offers_one_that_fits)
{
    imp::ImportOptions o;
    o.maxRecords = 1000;
    imp::ImportPlan plan;
    const std::string why = imp::planSource(nested(), o, &plan).text;
    const std::size_t at = why.find("the largest S that fits is ");
    ASSERT_NE(at, std::string::npos) << why;
    o.subdivisions = std::stoi(why.substr(at + 27));
    ASSERT_TRUE(succeeded(imp::planSource(nested(), o, &plan)));
    EXPECT_LE(plan.recordCount, o.maxRecords);
    ++o.subdivisions;
    EXPECT_FALSE(imp::planSource(nested(), o, &plan).ok());

    // Past the 32-bit sample indices whatever the record limit.
    imp::ImportOptions huge;
    huge.subdivisions = 100000;
    huge.maxRecords = INT64_MAX;
    EXPECT_NE(imp::planSource(nested(), huge, &plan).text.find("32-bit sample indices"), std::string::npos);
}

struct Imported {
    imp::SourceGrid source;
    imp::ImportPlan plan;
    imp::Fidelity fidelity;
    std::vector<unsigned char> bytes;
};

Imported importWith(const imp::SourceGrid &source, const imp::ImportOptions &o)
{
    Imported r{source, {}, {}, {}};
    EXPECT_TRUE(succeeded(imp::planSource(source, o, &r.plan)));
    r.bytes = imp::gridFileBytes(source, o, r.plan);
    EXPECT_TRUE(succeeded(imp::measureFidelity(source, o, r.bytes, &r.fidelity)));
    // The tests look the grid up as the process's grid.
    EXPECT_EQ(testing_state::loadFromMemory(r.bytes.data(), r.bytes.size()), 1) << testing_state::lastFailureText();
    return r;
}

TEST_F(Import, every_source_node_is_a_sample_and_the_cells_are_the_sources)
{
    for (const imp::SourceGrid &source : {nested(), betaLike()}) {
        const Imported r = importWith(source, imp::ImportOptions());
        SCOPED_TRACE("S=" + std::to_string(r.plan.subdivisions));
        // Where 10^6 / S is whole (8) the grid is the source to rounding
        // (on the child's edges the child's float32 nodes and the parent's
        // surface differ by their rounding, 3e-11); with S = 30 the stored
        // positions are off the even spacing by up to a few grid units, and
        // the cells follow them.
        EXPECT_LE(r.fidelity.maxDegrees, 1e-10);
        EXPECT_EQ(r.fidelity.outside, 0);
        EXPECT_GT(r.fidelity.points, 50);
        // Between the nodes: the source's bilinear surface.
        for (double lon = 10.03; lon < 14; lon += 0.37)
            for (double lat = 50.02; lat < 53; lat += 0.29) {
                double sx, sy;
                if (!imp::sourceShift(source, lon, lat, &sx, &sy))
                    continue;
                const GeoPoint d = dravin::interpolateOffset(dravin::gLoadedGrid, lat, lon);
                ASSERT_NEAR(d.x, sx, 1e-10) << lon << " " << lat;
                ASSERT_NEAR(d.y, sy, 1e-10) << lon << " " << lat;
            }
    }
}

TEST_F(Import, the_margin_holds_the_edge_value_then_tapers_or_holds_it_or_no_shift)
{
    const imp::SourceGrid source = nested();
    double ex, ey;
    ASSERT_TRUE(imp::sourceShift(source, 10.0, 51.3, &ex, &ey));
    // West of the extent (10 E), in cells of 1/8 degree: the taper holds
    // the edge's value over two cells (1 + the largest shift in cells) and
    // falls to none over two more, and nothing is left in the frame beyond
    // (it starts at 9 E); the edge fill holds the value out to the frame,
    // the zero fill has none.
    const struct {
        imp::Fill fill;
        double lon, weight;
    } rows[] = {{imp::Fill::taper, 9.875, 1.0}, {imp::Fill::taper, 9.75, 1.0}, {imp::Fill::taper, 9.625, 0.5},
                {imp::Fill::taper, 9.5, 0.0},   {imp::Fill::taper, 9.125, 0.0}, {imp::Fill::taper, 9.6875, 0.75},
                {imp::Fill::edge, 9.75, 1.0},   {imp::Fill::edge, 9.125, 1.0},  {imp::Fill::zero, 9.75, 0.0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.fill)) + " at " + std::to_string(row.lon));
        imp::ImportOptions o;
        o.fill = row.fill;
        const Imported r = importWith(source, o);
        EXPECT_EQ(r.plan.xMin, 9);
        EXPECT_EQ(r.plan.marginCells, row.fill == imp::Fill::taper ? 4 : 2);
        const GeoPoint d = dravin::interpolateOffset(dravin::gLoadedGrid, 51.3, row.lon);
        EXPECT_NEAR(d.x, row.weight * ex, 1e-13);
        EXPECT_NEAR(d.y, row.weight * ey, 1e-13);
        EXPECT_LE(r.fidelity.maxDegrees, 1e-10);
    }
    // Every Mas image of an edge point is served: its getGPS is a lookup
    // inside the grid (off by the change of the shift over the shift, some
    // 1e-7 degrees), not a pass-through (off by the shift, 1e-3).
    importWith(source, imp::ImportOptions());
    for (double lat = 50.0; lat <= 53.0; lat += 0.5)
        for (double lon : {10.0, 14.0}) {
            const GeoPoint mas = getMas(lat, lon);
            const GeoPoint back = getGPS(mas.y, mas.x);
            EXPECT_NEAR(back.x, lon, 1e-6);
            EXPECT_NEAR(back.y, lat, 1e-6);
        }
}

// On the target side the source's cells are shifted against the lattice,
// so a grid cell spans the source's kinks: the inverse is close, not
// exact (here 3e-7 degrees, the change of slope across a source line times
// a cell).
TEST_F(Import, with_gps_on_the_target_side_getMas_is_the_sources_inverse)
{
    const imp::SourceGrid source = nested();
    imp::ImportOptions o;
    o.gps = imp::GpsSide::target;
    const Imported r = importWith(source, o);
    EXPECT_LE(r.fidelity.maxDegrees, 1e-6);
    EXPECT_EQ(r.fidelity.outside, 0);
    for (double lon = 10.1; lon < 14; lon += 0.45)
        for (double lat = 50.1; lat < 53; lat += 0.35) {
            double sx, sy;
            ASSERT_TRUE(imp::sourceShift(source, lon, lat, &sx, &sy));
            const GeoPoint back = getMas(lat + sy, lon + sx);
            ASSERT_NEAR(back.x, lon, 1e-6) << lon << " " << lat;
            ASSERT_NEAR(back.y, lat, 1e-6) << lon << " " << lat;
        }
}

TEST_F(Import, the_tag_carries_the_extent_and_names_and_loadfile_ignores_it)
{
    const Imported r = importWith(nested(), imp::ImportOptions());
    dravin::GridTag tag;
    ASSERT_TRUE(dravin::decodeGridTag(r.bytes.data(), &tag));
    EXPECT_EQ(tag.west, 10.0);
    EXPECT_EQ(tag.east, 14.0);
    EXPECT_EQ(tag.south, 50.0);
    EXPECT_EQ(tag.north, 53.0);
    EXPECT_STREQ(tag.sourceName, "FROM");
    EXPECT_STREQ(tag.targetName, "TO");
    EXPECT_FALSE(tag.gpsIsSourceTarget);

    // The same file with zero filler: every answer the same bits.
    std::vector<unsigned char> plain = r.bytes;
    std::memset(plain.data() + dravin::kTagOffset, 0, dravin::kTagSize);
    EXPECT_FALSE(dravin::decodeGridTag(plain.data(), &tag));
    std::vector<GeoPoint> tagged;
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<unsigned char> &bytes = pass == 0 ? r.bytes : plain;
        const std::string path = fixture::writeTempFile("tagged.grid", std::string(bytes.begin(), bytes.end()));
        int loaded = 0;
        testing_state::tracedLoad(path.c_str(), &loaded);
        ASSERT_EQ(loaded, 1);
        std::size_t k = 0;
        for (double lon = 8.9; lon < 15.2; lon += 0.0731)
            for (double lat = 48.9; lat < 54.2; lat += 0.0619) {
                const GeoPoint a = getMas(lat, lon), b = getGPS(lat, lon);
                if (pass == 0) {
                    tagged.push_back(a);
                    tagged.push_back(b);
                } else {
                    ASSERT_TRUE(testing_state::sameBits(a, tagged[k++])) << lon << " " << lat;
                    ASSERT_TRUE(testing_state::sameBits(b, tagged[k++])) << lon << " " << lat;
                }
            }
        std::remove(path.c_str());
    }
}

TEST(GridTag, reads_back_what_it_writes_and_nothing_else)
{
    dravin::GridTag t{-5.5, 41.0, 10.0, 52.0, true, {}, {}, 2.6666666666666666e-6, 0, 0};
    dravin::setTagName(t.sourceName, "a name longer than the thirty bytes it may take");
    dravin::setTagName(t.targetName, "RGF93");
    unsigned char header[128] = {};
    dravin::encodeGridTag(t, header);
    dravin::GridTag back;
    ASSERT_TRUE(dravin::decodeGridTag(header, &back));
    EXPECT_EQ(back.west, -5.5);
    EXPECT_EQ(back.north, 52.0);
    EXPECT_TRUE(back.gpsIsSourceTarget);
    EXPECT_STREQ(back.sourceName, "a name longer than the thirty ");
    EXPECT_STREQ(back.targetName, "RGF93");
    // The edge tolerance in whole nanodegrees, rounded up.
    EXPECT_EQ(back.edgeTolerance, 2667e-9);
    // Bytes 0 to 27 are the header's fields, not the tag's.
    for (int i = 0; i < dravin::kTagOffset; ++i)
        EXPECT_EQ(header[i], 0);

    struct Damage {
        const char *name;
        int at;
        unsigned char value;
    } damages[] = {{"mark", 28, 'X'}, {"version", 32, 3}, {"unknown flag", 33, 2},
                   {"west beyond east", 36, 0x7f}, {"name runs on after its end", 127 - 2, 'x'}};
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        unsigned char h[128];
        std::memcpy(h, header, sizeof h);
        h[d.at] = d.value;
        EXPECT_FALSE(dravin::decodeGridTag(h, &back));
    }
    unsigned char zero[128] = {};
    EXPECT_FALSE(dravin::decodeGridTag(zero, &back));

    // Layout 1, as grids imported before the tolerance have it: bytes 34
    // and 35 zero, no tolerance; anything there is no tag of that layout.
    unsigned char first[128];
    std::memcpy(first, header, sizeof first);
    first[32] = 1;
    first[34] = first[35] = 0;
    ASSERT_TRUE(dravin::decodeGridTag(first, &back));
    EXPECT_EQ(back.edgeTolerance, 0.0);
    EXPECT_EQ(back.west, -5.5);
    first[35] = 1;
    EXPECT_FALSE(dravin::decodeGridTag(first, &back));
}

// Each name's field carries its system's EPSG code as text after the name,
// so that a reader that knows no codes reads the same tag (the names with
// the codes after them); without codes the bytes are as before.
TEST(GridTag, carries_each_systems_code_after_its_name)
{
    const struct {
        const char *name;
        int code;
        const char *field, *nameBack;
        int codeBack;
    } rows[] = {
        {"DHDN90", 4314, "DHDN90 EPSG:4314", "DHDN90", 4314},
        {"", 4258, "EPSG:4258", "EPSG:4258", 4258},
        {"EPSG:4258", 4258, "EPSG:4258", "EPSG:4258", 4258},
        {"a name longer than the thirty bytes", 4171, "a name longer than t EPSG:4171", "a name longer than t", 4171},
        {"NTF", 0, "NTF", "NTF", 0},
        // Grids imported before the codes: a GeoTIFF's system went by its code.
        {"EPSG:4275", 0, "EPSG:4275", "EPSG:4275", 4275},
        {"ETRS89 EPSG:0425", 0, "ETRS89 EPSG:0425", "ETRS89 EPSG:0425", 0},
        {"ETRS89EPSG:4258", 0, "ETRS89EPSG:4258", "ETRS89EPSG:4258", 0},
        {"x", 1234567, "x", "x", 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        dravin::GridTag t{0.0, 0.0, 1.0, 1.0, false, {}, {}, 0.0, 0, 0};
        dravin::setTagName(t.sourceName, r.name);
        t.sourceEpsg = r.code;
        dravin::setTagName(t.targetName, "B");
        t.targetEpsg = 4171;
        unsigned char header[128] = {};
        dravin::encodeGridTag(t, header);
        char field[dravin::kTagNameSize + 1] = {};
        std::memcpy(field, header + 68, dravin::kTagNameSize);
        EXPECT_STREQ(field, r.field);
        dravin::GridTag back;
        ASSERT_TRUE(dravin::decodeGridTag(header, &back));
        EXPECT_STREQ(back.sourceName, r.nameBack);
        EXPECT_EQ(back.sourceEpsg, r.codeBack);
        EXPECT_STREQ(back.targetName, "B");
        EXPECT_EQ(back.targetEpsg, 4171);
        // GPS is the source system here.
        EXPECT_EQ(dravin::gpsEpsg(back), r.codeBack);
        EXPECT_EQ(dravin::masEpsg(back), 4171);
    }
}

}  // namespace
