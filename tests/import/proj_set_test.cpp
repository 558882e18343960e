// Nested sources one lattice can't hold, imported with the defaults as
// grid sets, against PROJ's hgridshift on the source file itself: a child
// off its parent at its edges, a grandchild, a sibling sharing an edge, a
// child across the antimeridian; NTv2 and GDAL's GeoTIFF conversions.
// Random points over and around the extent, every node, and points on,
// just inside and just outside every child's edges and corners: where PROJ
// answers the set agrees within 1e-8 degrees, where PROJ refuses the point
// passes through; and the exact inverse against PROJ's inverse likewise.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <proj.h>

#include "grid_import.h"
#include "geotiff_writer.h"
#include "grid_set.h"
#include "ntv2_writer.h"
#include "proj_pipeline.h"
#include "surface.h"
#include "outcome_assert.h"

namespace {

namespace imp = dravin::import;

constexpr double kAgreement = 1e-8;  // degrees

bool projTrans(PJ *p, PJ_DIRECTION d, double x, double y, double *ox, double *oy)
{
    const PJ_COORD c = proj_trans(p, d, proj_coord(x, y, 0, 0));
    if (!std::isfinite(c.lp.lam) || !std::isfinite(c.lp.phi) || std::fabs(c.lp.lam) > 1e10)
        return false;
    *ox = c.lp.lam;
    *oy = c.lp.phi;
    return true;
}

// PROJ gives longitudes in -180..180; the set on the input's side.
double lonDifference(double a, double b)
{
    return std::fabs(std::remainder(a - b, 360.0));
}

double inRange(double lon)
{
    return lon > 180.0 ? lon - 360.0 : lon;
}

class BytesSink : public imp::GridSink {
public:
    bool open(std::int64_t) override { return true; }
    bool write(const unsigned char *data, std::size_t n) override
    {
        bytes.insert(bytes.end(), data, data + n);
        return true;
    }
    bool commit() override { return true; }
    std::string error() const override { return ""; }
    std::vector<unsigned char> bytes;
};

std::vector<GeoPoint> pointsFor(const imp::SourceGrid &g)
{
    std::vector<GeoPoint> points;
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const imp::Extent e = imp::sourceExtent(g);
    // Over the extent and half a degree around it.
    for (int i = 0; i < 20000; ++i)
        points.push_back({e.west - 0.5 + unit(rng) * (e.east - e.west + 1.0),
                          e.south - 0.5 + unit(rng) * (e.north - e.south + 1.0)});
    for (const imp::Subgrid &s : g.subgrids) {
        for (std::int32_t r = 0; r < s.rows; ++r)
            for (std::int32_t c = 0; c < s.columns; ++c)
                points.push_back({s.west + c * s.lonStep, s.south + r * s.latStep});
        if (s.parent < 0)
            continue;
        // On each edge, and across it: within the hold, just beyond it,
        // and a hundredth of a cell either way.
        double hx, hy;
        imp::holdingTolerance(s, &hx, &hy);
        // (Off the holds of the neighbours too: PROJ's own rounding, in
        // radians, decides a point on a hold's very edge.)
        const double across[] = {0.0, 0.37, -0.37, 1.7, -1.7, 1e3, -1e3};
        for (int i = 0; i < 300; ++i) {
            const double alongX = s.west + unit(rng) * (s.east() - s.west);
            const double alongY = s.south + unit(rng) * (s.north() - s.south);
            for (const double k : across) {
                const double dx = k * hx * (k == 1e3 || k == -1e3 ? 1e-2 * s.lonStep / (1e3 * hx) : 1.0);
                const double dy = k * hy * (k == 1e3 || k == -1e3 ? 1e-2 * s.latStep / (1e3 * hy) : 1.0);
                points.push_back({alongX, s.south + dy});
                points.push_back({alongX, s.north() + dy});
                points.push_back({s.west + dx, alongY});
                points.push_back({s.east() + dx, alongY});
            }
        }
        for (const double cx : {s.west, s.east()})
            for (const double cy : {s.south, s.north()})
                for (const double k : across)
                    points.push_back({cx + k * hx, cy + k * hy});
    }
    for (GeoPoint &p : points)
        p.x = inRange(p.x);
    return points;
}

struct Tally {
    std::size_t points = 0, projAnswers = 0, projRefuses = 0, faults = 0;
    std::size_t notPreimage = 0;  // PROJ's inverse answers, with no preimage
    std::size_t noneFound = 0;    // of them, where the set reports none
    double worst = 0.0;
};

class SetAgainstProj : public proj_test::ProjContextTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(SetAgainstProj, forward_and_exact_inverse_as_hgridshift_children_edges_included)
{
    const std::string path = std::string(DRAVIN_IMPORT_FIXTURE_DIR) + "/" + GetParam();
    imp::ImportSummary summary;
    ASSERT_TRUE(succeeded(imp::readSourcePath(path, &summary.source, imp::ReadLimits(), nullptr)));
    const imp::SourceGrid source = summary.source;
    BytesSink sink;
    const auto t0 = std::chrono::steady_clock::now();
    const imp::Outcome o = imp::importRead(imp::ImportOptions(), &sink, &summary);
    const double importMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(o.ok()) << o.text;
    ASSERT_TRUE(summary.isSet) << "one lattice was written";

    dravin::GridSet set{};
    dravin::OffsetGrid none{};
    bool isSet = false;
    ASSERT_TRUE(dravin::succeeded(
        dravin::loadGridOrSetFromMemory(sink.bytes.data(), sink.bytes.size(), &none, nullptr, &set, &isSet)));
    ASSERT_TRUE(isSet);

    PJ *p = proj_test::degreesGridShift(ctx_, path);
    ASSERT_NE(p, nullptr);
    Tally fwd, inv;
    for (const GeoPoint &gps : pointsFor(source)) {
        ++fwd.points;
        const dravin::AreaPoint mine = dravin::setToMas(set, gps.y, gps.x);
        double mx, my;
        if (!projTrans(p, PJ_FWD, gps.x, gps.y, &mx, &my)) {
            ++fwd.projRefuses;
            if (mine.outcome != dravin::PointOutcome::outside || mine.point.x != gps.x || mine.point.y != gps.y) {
                ++fwd.faults;
                ADD_FAILURE() << "PROJ refuses " << gps.x << " " << gps.y << ", the set converts it";
            }
            continue;
        }
        ++fwd.projAnswers;
        const double d = std::fmax(lonDifference(mine.point.x, mx), std::fabs(mine.point.y - my));
        fwd.worst = std::fmax(fwd.worst, d);
        if (mine.outcome != dravin::PointOutcome::converted || !(d <= kAgreement)) {
            ++fwd.faults;
            ADD_FAILURE() << "forward at " << gps.x << " " << gps.y << ": " << d << " degrees from PROJ";
        }

        // From PROJ's Mas point back.  PROJ's inverse is the reference
        // where it is a preimage under PROJ's own forward shift.  Where it
        // is not (it can stop short once its iteration moves to a subgrid
        // whose west edge lies east of the Mas point: it then takes the Mas
        // point 360 degrees on), the set's answer must be one.  (Where the
        // Mas point lies in a parent and its preimage in a child, PROJ
        // iterates in the parent, and so does the set.)
        ++inv.points;
        const dravin::AreaPoint back = dravin::setToGpsExact(set, my, mx);
        double qx, qy, fx, fy;
        if (!projTrans(p, PJ_INV, mx, my, &qx, &qy)) {
            ++inv.projRefuses;
            if (back.outcome == dravin::PointOutcome::converted) {
                ++inv.faults;
                ADD_FAILURE() << "PROJ's inverse refuses " << mx << " " << my << ", the set's converts it";
            }
            continue;
        }
        ++inv.projAnswers;
        double e = std::fmax(lonDifference(back.point.x, qx), std::fabs(back.point.y - qy));
        const bool projPreimage = projTrans(p, PJ_FWD, qx, qy, &fx, &fy) && lonDifference(fx, mx) <= 1e-11 &&
                                  std::fabs(fy - my) <= 1e-11;
        if (!(e <= kAgreement) && !projPreimage) {
            // No preimage from PROJ: the set's answer is one, or it says
            // it found none (a Mas point in the gap a child's step at its
            // edge leaves, which the iteration crosses back and forth).
            ++inv.notPreimage;
            if (back.outcome == dravin::PointOutcome::notConverged) {
                ++inv.noneFound;
                continue;
            }
            e = projTrans(p, PJ_FWD, back.point.x, back.point.y, &fx, &fy)
                    ? std::fmax(lonDifference(fx, mx), std::fabs(fy - my))
                    : INFINITY;
        }
        inv.worst = std::fmax(inv.worst, e);
        if (back.outcome != dravin::PointOutcome::converted || !(e <= kAgreement)) {
            ++inv.faults;
            ADD_FAILURE() << "inverse at " << mx << " " << my << ": " << e << " degrees from PROJ, at "
                          << back.point.x << " " << back.point.y << " against " << qx << " " << qy;
        }
    }
    // Exported back, NTv2 and GeoTIFF as PROJ lays subgrids out: PROJ
    // reads the source's surface from either.
    std::vector<unsigned char> ntv2, tiff;
    ASSERT_TRUE(dravin::ntv2SetBytes(set, set.named ? &set.systems : nullptr, &ntv2).ok());
    ASSERT_TRUE(dravin::geotiffSetBytes(set, set.named ? &set.systems : nullptr, &tiff).ok());
    const std::string stem = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                             "/set-export-" + GetParam();
    for (const auto &[bytes, suffix] : {std::pair{&ntv2, ".gsb"}, std::pair{&tiff, ".tif"}}) {
        const std::string out = stem + suffix;
        std::FILE *f = std::fopen(out.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes->data(), 1, bytes->size(), f), bytes->size());
        ASSERT_EQ(std::fclose(f), 0);
        PJ *q = proj_test::degreesGridShift(ctx_, out);
        ASSERT_NE(q, nullptr) << out;
        std::size_t compared = 0;
        double worst = 0.0;
        for (const GeoPoint &gps : pointsFor(source)) {
            double ax, ay, bx, by;
            const bool inSource = projTrans(p, PJ_FWD, gps.x, gps.y, &ax, &ay);
            const bool inExport = projTrans(q, PJ_FWD, gps.x, gps.y, &bx, &by);
            EXPECT_EQ(inSource, inExport) << out << " at " << gps.x << " " << gps.y;
            if (inSource && inExport) {
                ++compared;
                worst = std::fmax(worst, std::fmax(lonDifference(ax, bx), std::fabs(ay - by)));
            }
        }
        proj_destroy(q);
        std::remove(out.c_str());
        std::printf("%-16s exported as %s: PROJ on it against PROJ on the source at %zu points, worst %.2e deg\n",
                    GetParam(), suffix, compared, worst);
        EXPECT_LE(worst, 1e-11) << out;
    }

    proj_destroy(p);
    const int members = set.count;
    dravin::releaseGridSet(&set);

    const double sourceBytes = static_cast<double>(std::filesystem::file_size(path));
    std::printf("%-16s %d members, %zu bytes (%.2fx the source's %.0f), imported in %.1f ms; forward %zu points "
                "(%zu PROJ answers, worst %.2e deg; %zu refused, passed through); inverse %zu (%zu, worst %.2e; "
                "%zu refused; %zu where PROJ answers no preimage, of them %zu where the set finds none)\n",
                GetParam(), members, sink.bytes.size(), static_cast<double>(sink.bytes.size()) / sourceBytes,
                sourceBytes, importMs, fwd.points, fwd.projAnswers, fwd.worst, fwd.projRefuses, inv.points,
                inv.projAnswers, inv.worst, inv.projRefuses, inv.notPreimage, inv.noneFound);
    EXPECT_EQ(fwd.faults, 0u);
    EXPECT_EQ(inv.faults, 0u);
    EXPECT_GT(fwd.projAnswers, 10000u);
    EXPECT_GT(fwd.projRefuses, 1000u);
    // At most twice the NTv2 file (a GeoTIFF conversion is compressed).
    const std::string gsb = path.substr(0, path.rfind('.')) + ".gsb";
    EXPECT_LE(static_cast<double>(sink.bytes.size()), 2.0 * static_cast<double>(std::filesystem::file_size(gsb)));
}

INSTANTIATE_TEST_SUITE_P(NestedSources, SetAgainstProj,
                         ::testing::Values("disagreeing.gsb", "disagreeing.tif", "dateline.gsb", "dateline.tif"),
                         [](const auto &info) {
                             std::string name = info.param;
                             name[name.find('.')] = '_';
                             return name;
                         });

}  // namespace
