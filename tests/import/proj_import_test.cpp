// Imported grids against PROJ's hgridshift on the source file itself, in
// the same run: Debian's published NTv2 grids, their GeoTIFF conversions
// made with GDAL, NTv1 and CTable2 copies of two of them, GeoTIFF variants
// of one (no TYPE, radians, degrees, an undescribed longitude band saying
// west, an accuracy image, overviews, a named image inside another naming
// no parent, scaled 16- and 32-bit integers, float64, the rows from the
// south), and the two-level fixture made in code.
// Points at random inside each source extent, every source node, and
// points within one cell of each edge; getMas against PROJ's forward shift
// and the exact inverse against PROJ's inverse.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <proj.h>

#include "dravin.h"
#include "dravin_grid.h"
#include "exact_inverse.h"
#include "grid_fixture.h"
#include "grid_import.h"
#include "library_state.h"
#include "ntv2_fixture.h"
#include "offset_grid.h"
#include "proj_pipeline.h"
#include "outcome_assert.h"

namespace {

namespace imp = dravin::import;

struct GridCase {
    const char *name;
    std::string path;
    std::string madeFrom;  // for a conversion (GeoTIFF, NTv1, CTable2), its NTv2 file
    double maxBound;       // largest difference allowed, degrees
    // The largest difference PROJ may show between the conversion and its
    // NTv2 file: float32 degrees are other values than float32 seconds.
    double madeFromBound = 1e-11;
};

void PrintTo(const GridCase &c, std::ostream *os)
{
    *os << c.path;
}

constexpr double kP99Bound = 5e-10;

std::string debianGrid(const char *name)
{
    return std::string(DRAVIN_PROJ_GRID_DIR) + "/" + name;
}

std::string builtGrid(const char *name)
{
    return std::string(DRAVIN_IMPORT_FIXTURE_DIR) + "/" + name;
}

bool projTrans(PJ *p, PJ_DIRECTION d, double x, double y, double *ox, double *oy)
{
    const PJ_COORD c = proj_trans(p, d, proj_coord(x, y, 0, 0));
    if (!std::isfinite(c.lp.lam) || !std::isfinite(c.lp.phi) || std::fabs(c.lp.lam) > 1e10)
        return false;
    *ox = c.lp.lam;
    *oy = c.lp.phi;
    return true;
}

// Every node, points at random inside the extent, and points within one
// cell of each edge of every top-level subgrid.
std::vector<GeoPoint> pointsFor(const imp::SourceGrid &g)
{
    std::vector<GeoPoint> points;
    for (const imp::Subgrid &s : g.subgrids)
        for (std::int32_t r = 0; r < s.rows; ++r)
            for (std::int32_t c = 0; c < s.columns; ++c)
                points.push_back({s.west + c * s.lonStep, s.south + r * s.latStep});
    std::mt19937_64 rng(12);
    const imp::Extent e = imp::sourceExtent(g);
    std::uniform_real_distribution<double> rx(e.west, e.east), ry(e.south, e.north), unit(0.0, 1.0);
    for (int i = 0; i < 100000; ++i)
        points.push_back({rx(rng), ry(rng)});
    for (const imp::Subgrid &s : g.subgrids) {
        if (s.parent >= 0)
            continue;
        for (int i = 0; i < 2000; ++i) {
            const double alongX = s.west + unit(rng) * (s.east() - s.west);
            const double alongY = s.south + unit(rng) * (s.north() - s.south);
            points.push_back({alongX, s.south + unit(rng) * s.latStep});
            points.push_back({alongX, s.north() - unit(rng) * s.latStep});
            points.push_back({s.west + unit(rng) * s.lonStep, alongY});
            points.push_back({s.east() - unit(rng) * s.lonStep, alongY});
        }
    }
    return points;
}

struct Spread {
    double max, p99;
};

Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {NAN, NAN};
    std::sort(v.begin(), v.end());
    return {v.back(), v[static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1))]};
}

class ImportedAgainstProj : public proj_test::ProjContextTest, public ::testing::WithParamInterface<GridCase> {};

// A conversion gives PROJ the same surface as the NTv2 file it was
// made from, before either is imported.
bool sameThroughProj(PJ_CONTEXT *ctx, const std::string &tif, const std::string &gsb, const imp::SourceGrid &g,
                     double *worst)
{
    PJ *a = proj_test::degreesGridShift(ctx, tif), *b = proj_test::degreesGridShift(ctx, gsb);
    bool ok = a != nullptr && b != nullptr;
    *worst = 0;
    if (ok)
        for (const GeoPoint &p : pointsFor(g)) {
            double ax, ay, bx, by;
            const bool inA = projTrans(a, PJ_FWD, p.x, p.y, &ax, &ay), inB = projTrans(b, PJ_FWD, p.x, p.y, &bx, &by);
            if (inA != inB) {
                ok = false;
                break;
            }
            if (inA)
                *worst = std::fmax(*worst, std::fmax(std::fabs(ax - bx), std::fabs(ay - by)));
        }
    proj_destroy(a);
    proj_destroy(b);
    return ok;
}

TEST_P(ImportedAgainstProj, forward_and_exact_inverse_match_hgridshift_on_the_source)
{
    const GridCase c = GetParam();
    imp::SourceGrid source;
    ASSERT_TRUE(succeeded(imp::readSourcePath(c.path, &source, imp::ReadLimits(), nullptr)))
        << "the grids come from Debian's proj-data and GDAL (bash .ci/install installs them)";
    // The first bytes the tool reads name the format the importer read.
    {
        std::ifstream in(c.path, std::ios::binary);
        unsigned char head[DRAVIN_SOURCE_FORMAT_BYTES];
        in.read(reinterpret_cast<char *>(head), sizeof head);
        EXPECT_STREQ(dravin_source_format(head, static_cast<std::size_t>(in.gcount())), source.format.c_str());
    }
    if (!c.madeFrom.empty()) {
        double worst;
        ASSERT_TRUE(sameThroughProj(ctx_, c.path, c.madeFrom, source, &worst))
            << "PROJ reads " << c.path << " unlike " << c.madeFrom;
        EXPECT_LE(worst, c.madeFromBound) << "PROJ on " << c.path << " against " << c.madeFrom;
    }

    const imp::ImportOptions options;
    imp::ImportPlan plan;
    ASSERT_TRUE(succeeded(imp::planSource(source, options, &plan)));
    EXPECT_TRUE(plan.exactLattice);
    const std::vector<unsigned char> bytes = imp::gridFileBytes(source, options, plan);
    imp::Fidelity fidelity;
    ASSERT_TRUE(succeeded(imp::measureFidelity(source, options, bytes, &fidelity)));
    EXPECT_EQ(fidelity.outside, 0);

    // Through LoadFile, as a host loads it; the best of five loads.
    const std::string path =
        fixture::writeTempFile(std::string(c.name) + ".grid", std::string(bytes.begin(), bytes.end()));
    double loadMs = INFINITY;
    for (int i = 0; i < 5; ++i) {
        ::testing::internal::CaptureStderr();
        const auto t0 = std::chrono::steady_clock::now();
        const int loaded = LoadFile(path.c_str());
        const auto t1 = std::chrono::steady_clock::now();
        ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(loaded, 1);
        loadMs = std::fmin(loadMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::remove(path.c_str());

    PJ *p = proj_test::degreesGridShift(ctx_, c.path);
    ASSERT_NE(p, nullptr) << proj_context_errno_string(ctx_, proj_context_errno(ctx_));
    std::vector<double> forward, inverse;
    std::size_t refusedByProj = 0, noProjInverse = 0, notConverged = 0;
    for (const GeoPoint &gps : pointsFor(source)) {
        double mx, my;
        if (!projTrans(p, PJ_FWD, gps.x, gps.y, &mx, &my)) {
            ++refusedByProj;  // in the box around several subgrids, in none of them
            continue;
        }
        const GeoPoint mine = getMas(gps.y, gps.x);
        forward.push_back(std::fmax(std::fabs(mine.x - mx), std::fabs(mine.y - my)));

        // The Mas point's preimage is gps, inside the source extent: the
        // exact inverse must find it.  PROJ's inverse is the reference
        // where it is a preimage under PROJ's own forward shift; it is not
        // where PROJ gives none (near the edges), or where it iterates on
        // in the subgrid of the Mas point while the preimage lies in
        // another: there the reference is gps itself.
        double qx, qy, fx, fy;
        if (!projTrans(p, PJ_INV, mx, my, &qx, &qy) || !projTrans(p, PJ_FWD, qx, qy, &fx, &fy) ||
            std::fmax(std::fabs(fx - mx), std::fabs(fy - my)) > 1e-11) {
            ++noProjInverse;
            qx = gps.x;
            qy = gps.y;
        }
        const dravin::ExactInverse r = dravin::exactInverse(dravin::gLoadedGrid, my, mx);
        if (r.outcome != dravin::InverseOutcome::converged) {
            ++notConverged;
            ADD_FAILURE_AT(__FILE__, __LINE__) << c.name << ": exact inverse at x=" << mx << " y=" << my << ": "
                                               << dravin::inverseOutcomeText(r.outcome);
            continue;
        }
        inverse.push_back(std::fmax(std::fabs(r.gps.x - qx), std::fabs(r.gps.y - qy)));
    }
    proj_destroy(p);

    const Spread f = spreadOf(forward), inv = spreadOf(inverse);
    std::printf("%-22s S=%-4d x %d..%d y %d..%d  %8zu bytes (%.1fx)  LoadFile %.2f ms  fidelity %.2e deg (%.3g mm)  "
                "forward max %.2e p99 %.2e  inverse max %.2e p99 %.2e  (%zu points, %zu refused by PROJ, %zu "
                "without a PROJ inverse that is a preimage)\n",
                c.name, plan.subdivisions, plan.xMin, plan.xMax, plan.yMin, plan.yMax, bytes.size(),
                static_cast<double>(bytes.size()) / static_cast<double>(std::filesystem::file_size(c.path)), loadMs,
                fidelity.maxDegrees, fidelity.maxMetres * 1000, f.max, f.p99, inv.max, inv.p99, forward.size(),
                refusedByProj, noProjInverse);
    EXPECT_GT(forward.size(), 100000u);
    EXPECT_EQ(notConverged, 0u);
    EXPECT_LE(f.max, c.maxBound);
    EXPECT_LE(f.p99, kP99Bound);
    EXPECT_LE(inv.max, c.maxBound);
    EXPECT_LE(inv.p99, kP99Bound);
    // The importer's own measure agrees with what PROJ shows.
    EXPECT_LE(fidelity.maxDegrees, c.maxBound);
}

// What a host calling getMas itself gets beyond the source: with the
// taper fill the shift falls to none inside the margin, so the frame's
// edge shows no step (with the edge fill it steps by the edge's shift);
// and the Mas images of the edge nodes still find the edge's shift, so
// getGPS brings them back as well as with the edge fill.
struct HostView {
    double frameStep;  // the largest shift just inside the frame's edge, degrees
    double edgeImage;  // the largest |getGPS(getMas(q)) - q| over edge nodes q
};

HostView hostView(const imp::SourceGrid &source, imp::Fill fill, const std::string &name)
{
    imp::ImportOptions o;
    o.fill = fill;
    imp::ImportPlan plan;
    EXPECT_TRUE(succeeded(imp::planSource(source, o, &plan)));
    const std::vector<unsigned char> bytes = imp::gridFileBytes(source, o, plan);
    const std::string path = fixture::writeTempFile(name + ".grid", std::string(bytes.begin(), bytes.end()));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadFile(path.c_str()), 1);
    ::testing::internal::GetCapturedStderr();
    std::remove(path.c_str());
    HostView v = {0.0, 0.0};
    const double step = 1.0 / plan.subdivisions;
    const double x0 = plan.xMin, x1 = plan.xMax - step, y0 = plan.yMin, y1 = plan.yMax - step;
    for (int i = 0; i <= 400; ++i) {
        const double t = i / 400.0;
        const GeoPoint ring[] = {{x0 + t * (x1 - x0), y0}, {x0 + t * (x1 - x0), y1}, {x0, y0 + t * (y1 - y0)},
                                 {x1, y0 + t * (y1 - y0)}};
        for (const GeoPoint &q : ring) {
            const GeoPoint m = getMas(q.y, q.x);
            v.frameStep = std::fmax(v.frameStep, std::fmax(std::fabs(m.x - q.x), std::fabs(m.y - q.y)));
        }
    }
    const imp::Extent e = imp::sourceExtent(source);
    for (int i = 0; i <= 400; ++i) {
        const double t = i / 400.0;
        const GeoPoint edge[] = {{e.west + t * (e.east - e.west), e.south}, {e.west + t * (e.east - e.west), e.north},
                                 {e.west, e.south + t * (e.north - e.south)}, {e.east, e.south + t * (e.north - e.south)}};
        for (const GeoPoint &q : edge) {
            const GeoPoint m = getMas(q.y, q.x);
            const GeoPoint back = getGPS(m.y, m.x);
            v.edgeImage = std::fmax(v.edgeImage, std::fmax(std::fabs(back.x - q.x), std::fabs(back.y - q.y)));
        }
    }
    return v;
}

class MarginForHost : public ::testing::TestWithParam<GridCase> {};

TEST_P(MarginForHost, a_host_calling_getMas_sees_the_margin_taper_to_no_shift)
{
    const GridCase c = GetParam();
    imp::SourceGrid source;
    ASSERT_TRUE(succeeded(imp::readSourcePath(c.path, &source, imp::ReadLimits(), nullptr)));
    const HostView taper = hostView(source, imp::Fill::taper, std::string(c.name) + "_taper");
    const HostView edge = hostView(source, imp::Fill::edge, std::string(c.name) + "_edge");
    std::printf("%-22s step at the frame's edge: taper %.2e deg, edge fill %.2e deg (%.0f m); getGPS of the edge "
                "nodes' Mas images: taper %.2e deg, edge fill %.2e deg\n",
                c.name, taper.frameStep, edge.frameStep, edge.frameStep * 111195.0, taper.edgeImage, edge.edgeImage);
    // No shift, to the rounding of a stored position against its double.
    EXPECT_LE(taper.frameStep, 1e-13);
    EXPECT_LE(taper.edgeImage, edge.edgeImage * 1.01 + 1e-12);
}

std::vector<GridCase> cases()
{
    std::vector<GridCase> v;
    const struct {
        const char *name;
        double bound;
    } debian[] = {{"BETA2007", 3e-9}, {"ntf_r93", 2e-10}, {"nzgd2kgrid0005", 2e-10}, {"CHENYX06", 3e-9},
                 {"CHENYX06a", 3e-9}, {"CHENYX06_etrs", 3e-9}};
    for (const auto &d : debian) {
        const std::string gsb = debianGrid((std::string(d.name) + ".gsb").c_str());
        v.push_back({nullptr, gsb, "", d.bound});
        v.push_back({nullptr, builtGrid((std::string(d.name) + ".tif").c_str()), gsb, d.bound});
    }
    // NTv1 and CTable2 copies of the one-subgrid grids.
    for (const auto &d : {debian[0], debian[1]})
        for (const char *format : {".dat", ".ct2"})
            v.push_back({nullptr, builtGrid((std::string(d.name) + format).c_str()),
                         debianGrid((std::string(d.name) + ".gsb").c_str()), d.bound});
    // GeoTIFF forms PROJ reads beyond the usual layout (make_geotiff_variants.py).
    // The integers are the NTv2 file's shifts to half their scale: 1e-4,
    // 5e-5, 1e-8 and 2e-9 arc-seconds.
    const struct {
        const char *variant;
        double madeFromBound;
    } variants[] = {{"no-type", 1e-11},        {"radians", 1e-11},   {"degrees", 2e-10},  {"west-undescribed", 1e-11},
                    {"accuracy-image", 1e-11}, {"overviews", 1e-11}, {"named-top-level", 1e-11},
                    {"int16", 1.5e-8},         {"uint16", 7.5e-9},   {"int32", 2e-10},    {"uint32", 2e-10},
                    {"float64", 1e-11},        {"bottom-up", 1e-11}};
    for (const auto &variant : variants)
        v.push_back({nullptr, builtGrid((std::string("ntf_r93-") + variant.variant + ".tif").c_str()),
                     debianGrid("ntf_r93.gsb"), 2e-10, variant.madeFromBound});
    v.push_back({nullptr, builtGrid("nested.gsb"), "", 2e-10});
    v.push_back({nullptr, builtGrid("nested.tif"), builtGrid("nested.gsb"), 2e-10});
    // Each call adds its names: a deque keeps the earlier ones in place.
    static std::deque<std::string> names;
    for (GridCase &c : v) {
        const std::size_t slash = c.path.rfind('/'), dot = c.path.rfind('.');
        std::string name = c.path.substr(slash + 1, dot - slash - 1) + "_" + c.path.substr(dot + 1);
        for (char &ch : name)
            ch = ch == '-' ? '_' : ch;
        names.push_back(name);
        c.name = names.back().c_str();
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Grids, ImportedAgainstProj, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The NTv2 files only: a conversion imports to the same grid.
std::vector<GridCase> sourceFiles()
{
    std::vector<GridCase> v;
    for (const GridCase &c : cases())
        if (c.madeFrom.empty())
            v.push_back(c);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Grids, MarginForHost, ::testing::ValuesIn(sourceFiles()),
                         [](const auto &info) { return std::string(info.param.name); });

// A node without data (the GDAL_NODATA value, or NaN): PROJ shifts there
// by the raw sample, unscaled (-32768 arc-seconds, 9 degrees), or gives
// NaN, so the import refuses the file, naming the node.
TEST(NodataNode, proj_gives_no_usable_shift_there_and_the_import_refuses_it)
{
    PJ_CONTEXT *ctx = proj_context_create();
    proj_context_set_enable_network(ctx, 0);
    PJ *gsb = proj_test::degreesGridShift(ctx, debianGrid("ntf_r93.gsb"));
    ASSERT_NE(gsb, nullptr);
    double gx, gy;
    // The node at row 50 from the north, column 60.
    ASSERT_TRUE(projTrans(gsb, PJ_FWD, 0.5, 47.0, &gx, &gy));
    for (const char *variant : {"int16-nodata-node", "nan-node"}) {
        SCOPED_TRACE(variant);
        const std::string tif = builtGrid((std::string("ntf_r93-") + variant + ".tif").c_str());
        PJ *p = proj_test::degreesGridShift(ctx, tif);
        ASSERT_NE(p, nullptr);
        const PJ_COORD c = proj_trans(p, PJ_FWD, proj_coord(0.5, 47.0, 0, 0));
        EXPECT_FALSE(std::fabs(c.lp.phi - gy) < 1.0) << "PROJ's latitude there: " << c.lp.phi;
        proj_destroy(p);
        imp::SourceGrid source;
        const dravin::Outcome o = imp::readSourcePath(tif, &source, imp::ReadLimits(), nullptr);
        EXPECT_EQ(o.status, dravin::Status::damaged);
        EXPECT_NE(o.text.find("row 50, column 60 holds no data"), std::string::npos) << o.text;
    }
    proj_destroy(gsb);
    proj_context_destroy(ctx);
}

// The two-level fixture is what it is meant to be: PROJ takes the child's
// nodes inside the child and the parent's outside it, and the two differ
// inside the child.
TEST(NestedFixture, proj_takes_the_child_inside_it_and_the_parent_elsewhere)
{
    PJ_CONTEXT *ctx = proj_context_create();
    proj_context_set_enable_network(ctx, 0);
    PJ *p = proj_test::degreesGridShift(ctx, builtGrid("nested.gsb"));
    ASSERT_NE(p, nullptr);
    const std::vector<ntv2_fixture::Subgrid> f = ntv2_fixture::nestedFixture();
    // (lon, lat, subgrid, column from the west, row from the south)
    const struct {
        double lon, lat;
        int subgrid, column, row;
    } nodes[] = {{10.0, 50.0, 0, 0, 0}, {13.5, 52.5, 0, 7, 5}, {11.5, 51.5, 1, 4, 4}, {11.875, 51.25, 1, 7, 2}};
    for (const auto &n : nodes) {
        const ntv2_fixture::Subgrid &s = f[static_cast<std::size_t>(n.subgrid)];
        const int columns = static_cast<int>(std::lround((s.west - s.east) / s.lonInc)) + 1;
        const std::size_t i = static_cast<std::size_t>(n.row) * columns + (columns - 1 - n.column);
        double x, y;
        ASSERT_TRUE(projTrans(p, PJ_FWD, n.lon, n.lat, &x, &y));
        // PROJ holds the shifts as float32 radians: 1e-7 of the shift.
        EXPECT_NEAR(x - n.lon, -s.lonShiftWest[i] / 3600.0, 1e-10) << n.lon << " " << n.lat;
        EXPECT_NEAR(y - n.lat, s.latShift[i] / 3600.0, 1e-10) << n.lon << " " << n.lat;
    }
    // Inside the child its bump (up to 0.5 arc-seconds) is there.
    double x, y;
    ASSERT_TRUE(projTrans(p, PJ_FWD, 11.75, 51.5, &x, &y));
    imp::SourceGrid parentOnly;
    const std::string parentBytes = ntv2_fixture::encode({f[0]}, false);
    ASSERT_TRUE(succeeded(
        imp::readSource(reinterpret_cast<const unsigned char *>(parentBytes.data()), parentBytes.size(), &parentOnly)));
    double px, py;
    ASSERT_TRUE(imp::sourceShift(parentOnly, 11.75, 51.5, &px, &py));
    EXPECT_GT(std::fabs(y - 51.5 - py), 0.4 / 3600.0);
    proj_destroy(p);
    proj_context_destroy(ctx);
}

}  // namespace
