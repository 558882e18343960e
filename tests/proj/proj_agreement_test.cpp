// The NTv2 export read by PROJ: its hgridshift on the exported grid and
// getMas on the grid itself give the same points, within what float32
// shifts in arc-seconds can hold, at sample points, mid-cell points,
// subdivision lines, degree lines and points spread at random.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <proj.h>

#include "grid_fixture.h"
#include "library_state.h"
#include "ntv2_writer.h"
#include "proj_pipeline.h"

namespace {

struct Layout {
    std::int32_t s, xMin, xMax, yMin, yMax;
};

// Coordinates along one axis: every lattice line (subdivision and degree
// lines alike) and the middle of every cell, up to the last line the range
// accepts.
std::vector<double> lines(std::int32_t lo, std::int32_t hi, std::int32_t s)
{
    std::vector<double> v;
    const std::int64_t count = std::int64_t{hi - lo} * s;
    for (std::int64_t k = 0; k < count; ++k) {
        v.push_back(lo + static_cast<double>(k) / s);
        if (k + 1 < count)
            v.push_back(lo + (k + 0.5) / s);
    }
    return v;
}

using ProjAgreement = proj_test::ProjContextTest;

TEST_F(ProjAgreement, hgridshift_on_the_export_matches_getMas)
{
    const Layout layouts[] = {{1, 10, 13, 50, 52}, {4, 10, 12, 50, 52}, {10, 5, 7, 44, 46}, {4, -2, 1, -1, 1}};
    for (const Layout &l : layouts) {
        SCOPED_TRACE("S=" + std::to_string(l.s) + " x " + std::to_string(l.xMin) + ".." + std::to_string(l.xMax));
        testing_state::loadWithModel(fixture::makeGrid(l.s, l.xMin, l.xMax, l.yMin, l.yMax, true));
        const std::string gsb = fixture::writeTempFile("export.gsb", "");
        const dravin::Outcome written = dravin::writeNtv2File(dravin::gLoadedGrid, gsb);
        ASSERT_TRUE(written.ok()) << written.text;
        char *absolute = ::realpath(gsb.c_str(), nullptr);
        ASSERT_NE(absolute, nullptr);
        PJ *p = proj_test::degreesGridShift(ctx_, absolute);
        std::free(absolute);
        ASSERT_NE(p, nullptr) << proj_context_errno_string(ctx_, proj_context_errno(ctx_));

        std::vector<std::pair<double, double>> points;  // y, x
        for (double y : lines(l.yMin, l.yMax, l.s))
            for (double x : lines(l.xMin, l.xMax, l.s))
                points.push_back({y, x});
        std::mt19937_64 rng(l.s);
        std::uniform_real_distribution<double> ry(l.yMin, l.yMax - 1.0 / l.s), rx(l.xMin, l.xMax - 1.0 / l.s);
        for (int i = 0; i < 2000; ++i)
            points.push_back({ry(rng), rx(rng)});

        std::size_t compared = 0;
        double worst = 0;
        for (const auto &[y, x] : points) {
            const GeoPoint mine = getMas(y, x);
            if (mine.x == x && mine.y == y)
                continue;  // past the range's stored end: a lattice line float32 holds a little high
            const PJ_COORD theirs = proj_trans(p, PJ_FWD, proj_coord(x, y, 0, 0));
            ASSERT_TRUE(std::isfinite(theirs.lp.lam)) << "PROJ refused x=" << x << " y=" << y;
            const double dx = std::fabs(theirs.lp.lam - mine.x), dy = std::fabs(theirs.lp.phi - mine.y);
            ASSERT_LE(dx, 1e-8) << "x=" << x << " y=" << y;
            ASSERT_LE(dy, 1e-8) << "x=" << x << " y=" << y;
            worst = std::fmax(worst, std::fmax(dx, dy));
            ++compared;
        }
        // Nearly all lattice points are compared; only the last line of an
        // axis can fall past the stored end.
        EXPECT_GT(compared, points.size() * 8 / 10);
        // The points did move: a shift of tens of metres, not a pass-through.
        const GeoPoint middle = getMas((l.yMin + l.yMax) / 2.0, (l.xMin + l.xMax) / 2.0);
        EXPECT_GT(std::fabs(middle.x - (l.xMin + l.xMax) / 2.0), 1e-5);
        char worstText[32];
        std::snprintf(worstText, sizeof worstText, "%.2e", worst);
        RecordProperty("worst_difference_degrees_S" + std::to_string(l.s) + "_x" + std::to_string(l.xMin),
                       worstText);
        RecordProperty("points_compared_S" + std::to_string(l.s) + "_x" + std::to_string(l.xMin),
                       static_cast<int>(compared));
        proj_destroy(p);
    }
}

}  // namespace
