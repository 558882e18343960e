// The subgrid index changes how fast the surface is looked up, never what
// it gives: on many scattered subgrids with children and on the two-level
// fixture, the shift and the filled shift at points inside, between and
// far outside the subgrids are the same bits with the index as with a scan
// of every subgrid.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_import.h"
#include "ntv2_fixture.h"
#include "surface.h"
#include "outcome_assert.h"

namespace {

namespace imp = dravin::import;

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

imp::SourceGrid read(const std::vector<ntv2_fixture::Subgrid> &subgrids)
{
    const std::string bytes = ntv2_fixture::encode(subgrids, false);
    imp::SourceGrid g;
    EXPECT_TRUE(succeeded(imp::readSource(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &g)));
    EXPECT_NE(g.index, nullptr);
    return g;
}

// 300 top-level subgrids of 4 x 3 nodes scattered over 30 x 20 degrees,
// some overlapping, every tenth with a child in its middle.
std::vector<ntv2_fixture::Subgrid> scattered()
{
    std::mt19937 rng(19);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<ntv2_fixture::Subgrid> out;
    for (int k = 0; k < 300; ++k) {
        const double west = std::floor(u(rng) * 300) / 10, south = 40 + std::floor(u(rng) * 200) / 10;
        const std::string name = std::string("G").append(std::to_string(k));
        out.push_back(ntv2_fixture::subgridFrom(
            name, "NONE", west, south, 0.5, 0.5, 4, 3, [k](double x, double y) { return 0.1 * k + x - y; },
            [k](double x, double y) { return -0.05 * k + 0.3 * x * y; }));
        if (k % 10 == 0)
            out.push_back(ntv2_fixture::subgridFrom(
                std::string("C").append(std::to_string(k)), name, west + 0.5, south + 0.25, 0.125, 0.125, 9, 5,
                [](double x, double y) { return 2 + x * y; }, [](double x, double) { return 1 - x; }));
    }
    return out;
}

TEST(SubgridIndex, gives_the_bits_of_a_scan_of_every_subgrid)
{
    for (const std::vector<ntv2_fixture::Subgrid> &subgrids : {scattered(), ntv2_fixture::nestedFixture()}) {
        const imp::SourceGrid indexed = read(subgrids);
        imp::SourceGrid scanned = indexed;
        scanned.index = nullptr;
        const imp::Extent e = imp::sourceExtent(indexed);
        std::mt19937 rng(24);
        std::uniform_real_distribution<double> lonOf(e.west - 5, e.east + 5), latOf(e.south - 5, e.north + 5);
        const imp::FillReach reaches[] = {{imp::Fill::edge, 0, 0}, {imp::Fill::taper, 0.5, 2.0}};
        int held = 0;
        for (int i = 0; i < 20000; ++i) {
            // Random points, and nodes and edges exactly.
            const imp::Subgrid &s = indexed.subgrids[static_cast<std::size_t>(i) % indexed.subgrids.size()];
            const double lon = i % 3 == 0 ? s.west + (i % 5) * s.lonStep : lonOf(rng);
            const double lat = i % 3 == 0 ? s.south + (i % 4) * s.latStep : latOf(rng);
            double ax = 0, ay = 0, bx = 0, by = 0;
            const bool a = imp::sourceShift(indexed, lon, lat, &ax, &ay);
            const bool b = imp::sourceShift(scanned, lon, lat, &bx, &by);
            ASSERT_EQ(a, b) << lon << " " << lat;
            held += a;
            ASSERT_TRUE(sameBits(ax, bx) && sameBits(ay, by)) << lon << " " << lat;
            for (const imp::FillReach &r : reaches) {
                imp::filledShift(indexed, r, lon + 0.01, lat + 0.01, lon, lat, &ax, &ay);
                imp::filledShift(scanned, r, lon + 0.01, lat + 0.01, lon, lat, &bx, &by);
                ASSERT_TRUE(sameBits(ax, bx) && sameBits(ay, by)) << lon << " " << lat;
            }
        }
        EXPECT_GT(held, 2000);  // the table reaches inside as well as out
    }
}

}  // namespace
