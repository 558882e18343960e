// Sources one lattice can't hold, imported as grid sets through the one
// call: which sources get a set, what it holds, that it reproduces every
// subgrid on its own lattice, and the refusals a single grid keeps.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dravin_import.h"
#include "grid_import.h"
#include "grid_loader.h"
#include "grid_set.h"
#include "ntv2_fixture.h"
#include "geotiff_writer.h"
#include "ntv2_writer.h"
#include "outcome_assert.h"

namespace {

namespace imp = dravin::import;

struct Imported {
    int status;
    DravinImportReport report;
    std::string message;
    std::string bytes;
};

Imported importBytes(const std::string &source, const DravinImportOptions *options = nullptr)
{
    Imported r{};
    void *grid = nullptr;
    std::size_t size = 0;
    char message[512];
    r.status = dravin_import_memory(source.data(), source.size(), options, &grid, &size, &r.report, message,
                                    sizeof message);
    r.message = message;
    if (grid != nullptr)
        r.bytes.assign(static_cast<const char *>(grid), size);
    dravin_import_free(grid);
    return r;
}

// Before grid sets a child off its parent at its edges was refused by the
// defaults (the one lattice smeared the step over a cell).
TEST(ImportSet, nested_subgrids_off_their_parents_import_with_the_defaults_as_a_set)
{
    const std::vector<ntv2_fixture::Subgrid> subgrids = ntv2_fixture::disagreeingFixture();
    const Imported r = importBytes(ntv2_fixture::encode(subgrids, false));
    ASSERT_EQ(r.status, DRAVIN_IMPORT_OK) << r.message;
    EXPECT_EQ(r.report.set_members, 4);
    EXPECT_EQ(r.report.grid_bytes, static_cast<long long>(r.bytes.size()));
    EXPECT_LT(r.report.max_error_metres, 1e-6);
    EXPECT_NE(r.message.find("grid set of 4 members"), std::string::npos) << r.message;

    // A single grid's load names it; the set opens member by member, each
    // on its subgrid's own lattice and answering as its subgrid does.
    dravin::OffsetGrid grid{};
    EXPECT_EQ(dravin::loadGridFromMemory(r.bytes.data(), r.bytes.size(), &grid).failure, DRAVIN_LOAD_GRID_SET);
    dravin::GridSet set{};
    bool isSet = false;
    ASSERT_TRUE(dravin::succeeded(
        dravin::loadGridOrSetFromMemory(r.bytes.data(), r.bytes.size(), &grid, nullptr, &set, &isSet)));
    ASSERT_EQ(set.count, 4);
    imp::SourceGrid source;
    const std::string bytes = ntv2_fixture::encode(subgrids, false);
    ASSERT_TRUE(
        succeeded(imp::readSource(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &source)));
    for (std::int32_t k = 0; k < set.count; ++k) {
        const imp::Subgrid &s = source.subgrids[static_cast<std::size_t>(k)];
        const dravin::SetMember &m = set.members[k];
        SCOPED_TRACE(s.name);
        EXPECT_STREQ(m.entry.name, s.name.c_str());
        EXPECT_EQ(m.entry.parent, s.parent);
        EXPECT_EQ(m.entry.west, s.west);
        EXPECT_EQ(m.entry.north, s.north());
        EXPECT_EQ(m.grid.recordCount, std::int64_t{s.rows + 1} * s.columns + 1);
        // Inside the subgrid, away from every child, its own surface.
        const double lon = s.west + 0.3 * s.lonStep, lat = s.south + 0.6 * s.latStep;
        double dx, dy, shift;
        ASSERT_EQ(dravin::memberAt(set, lon, lat, &shift), k);
        ASSERT_TRUE(imp::sourceShift(source, lon, lat, &dx, &dy));
        const dravin::AreaPoint p = dravin::setToMas(set, lat, lon);
        EXPECT_NEAR(p.point.x - lon, dx, 1e-12);
        EXPECT_NEAR(p.point.y - lat, dy, 1e-12);
    }
    dravin::releaseGridSet(&set);
}

// With its systems: the names the NTv2 header gives and the codes the
// import was given, in the set and in both exports.
TEST(ImportSet, a_set_goes_back_to_ntv2_and_geotiff_as_the_subgrids_it_came_from)
{
    DravinImportOptions codes;
    dravin_import_default_options(&codes);
    codes.gps_epsg = 4314;
    codes.mas_epsg = 4258;
    for (const auto &subgrids : {ntv2_fixture::disagreeingFixture(), ntv2_fixture::datelineFixture()}) {
        const std::string original = ntv2_fixture::encode(subgrids, false);
        const Imported r = importBytes(original, &codes);
        ASSERT_EQ(r.status, DRAVIN_IMPORT_OK) << r.message;
        dravin::OffsetGrid none{};
        dravin::GridSet set{};
        bool isSet = false;
        ASSERT_TRUE(dravin::succeeded(
            dravin::loadGridOrSetFromMemory(r.bytes.data(), r.bytes.size(), &none, nullptr, &set, &isSet)));
        ASSERT_TRUE(set.named);
        EXPECT_STREQ(dravin::gpsSystem(set.systems), "FROM");
        EXPECT_STREQ(dravin::masSystem(set.systems), "TO");
        EXPECT_EQ(dravin::gpsEpsg(set.systems), 4314);
        EXPECT_EQ(dravin::masEpsg(set.systems), 4258);
        EXPECT_FALSE(set.systems.gpsIsSourceTarget);
        std::vector<unsigned char> ntv2, tiff;
        ASSERT_TRUE(dravin::ntv2SetBytes(set, set.named ? &set.systems : nullptr, &ntv2).ok());
        const dravin::Outcome tiffMade = dravin::geotiffSetBytes(set, set.named ? &set.systems : nullptr, &tiff);
        dravin::releaseGridSet(&set);
        if (tiffMade.status == dravin::Status::unavailable)
            tiff.clear();
        else
            ASSERT_TRUE(tiffMade.ok()) << tiffMade.text;

        imp::SourceGrid before;
        ASSERT_TRUE(succeeded(
            imp::readSource(reinterpret_cast<const unsigned char *>(original.data()), original.size(), &before)));
        for (const std::vector<unsigned char> *exported : {&ntv2, &tiff}) {
        if (exported->empty())
            continue;
        imp::SourceGrid after;
        ASSERT_TRUE(succeeded(imp::readSource(exported->data(), exported->size(), &after)));
        SCOPED_TRACE(after.format);
        if (after.format == "NTv2") {
            EXPECT_EQ(after.sourceName, "FROM");
            EXPECT_EQ(after.targetName, "TO");
        } else {
            EXPECT_EQ(after.sourceName, "FROM");
            EXPECT_EQ(after.sourceEpsg, 4314);
            EXPECT_EQ(after.targetEpsg, 4258);
            // Imported again with no codes given, the set takes them from
            // the GeoTIFF's keys.
            const Imported again = importBytes(std::string(exported->begin(), exported->end()));
            ASSERT_EQ(again.status, DRAVIN_IMPORT_OK) << again.message;
            dravin::GridSet back{};
            ASSERT_TRUE(dravin::succeeded(dravin::loadGridOrSetFromMemory(again.bytes.data(), again.bytes.size(),
                                                                          &none, nullptr, &back, &isSet)));
            EXPECT_TRUE(isSet && back.named);
            EXPECT_STREQ(dravin::gpsSystem(back.systems), "FROM");
            EXPECT_EQ(dravin::gpsEpsg(back.systems), 4314);
            EXPECT_EQ(dravin::masEpsg(back.systems), 4258);
            dravin::releaseGridSet(&back);
        }
        ASSERT_EQ(after.subgrids.size(), before.subgrids.size());
        for (std::size_t k = 0; k < before.subgrids.size(); ++k) {
            const imp::Subgrid &a = before.subgrids[k], &b = after.subgrids[k];
            SCOPED_TRACE(a.name);
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.parent, a.parent);
            EXPECT_EQ(b.west, a.west);
            EXPECT_EQ(b.south, a.south);
            EXPECT_EQ(b.east(), a.east());
            EXPECT_EQ(b.north(), a.north());
            EXPECT_EQ(b.latShift, a.latShift);  // every node's float32, bit for bit
            EXPECT_EQ(b.lonShift, a.lonShift);
        }
        }
    }
}

TEST(ImportSet, one_lattice_stays_where_it_is_faithful_or_asked_for)
{
    const std::string agreeing = ntv2_fixture::encode(ntv2_fixture::nestedFixture(), false);
    const std::string off = ntv2_fixture::encode(ntv2_fixture::disagreeingFixture(), false);
    DravinImportOptions resample, target;
    dravin_import_default_options(&resample);
    dravin_import_default_options(&target);
    resample.subdivisions = 32;
    target.gps = DRAVIN_IMPORT_GPS_TARGET;
    const struct {
        const char *what;
        const std::string &source;
        const DravinImportOptions *options;
        int status, members;
    } rows[] = {
        // A child that agrees with its parent at its edges: one lattice, as
        // before.
        {"agreeing child", agreeing, nullptr, DRAVIN_IMPORT_OK, 0},
        // An S asked for is one lattice's, and one lattice can't be
        // faithful to these children.
        {"S given", off, &resample, DRAVIN_IMPORT_NOT_FAITHFUL, 0},
        // A set answers on the source side only.
        {"GPS on the target side", off, &target, DRAVIN_IMPORT_NOT_FAITHFUL, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const Imported r = importBytes(row.source, row.options);
        EXPECT_EQ(r.status, row.status) << r.message;
        EXPECT_EQ(r.report.set_members, row.members);
    }
}

TEST(ImportSet, a_lattice_past_the_limits_becomes_a_set_of_the_sources_own_lattices)
{
    // Siblings at 1/7 and 1/11 degree from odd edges: their common lattice
    // passes the record limit; each alone is small.
    auto flat = [](double, double) { return 0.5; };
    const std::vector<ntv2_fixture::Subgrid> siblings = {
        ntv2_fixture::subgridFrom("A", "NONE", 10.0 + 1.0 / 13, 50.0, 1.0 / 7, 1.0 / 7, 8, 8, flat, flat),
        ntv2_fixture::subgridFrom("B", "NONE", 12.0 + 1.0 / 17, 50.0, 1.0 / 11, 1.0 / 11, 12, 12, flat, flat)};
    const Imported r = importBytes(ntv2_fixture::encode(siblings, false));
    ASSERT_EQ(r.status, DRAVIN_IMPORT_OK) << r.message;
    EXPECT_EQ(r.report.set_members, 2);
    EXPECT_EQ(r.report.record_count, (9 * 8 + 1) + (13 * 12 + 1));
}

}  // namespace
