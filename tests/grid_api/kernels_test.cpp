// Each kernel against the exports, point for point and bit for bit, on
// every grid of the suite: probes on and beside every lattice line and
// range end, points outside, NaN, infinities, both zeros, random points;
// then strided and in-place arrays.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch.h"
#include "defined_area.h"
#include "dravin.h"
#include "grid_tag.h"
#include "grid_range.h"
#include "process_grid.h"
#include "owned_grid.h"
#include "suite_grids.h"

namespace {

using dravin::grid_api::Direction;
using dravin::grid_api::Kernel;
using dravin::grid_api::PointArrays;

// No tolerance is allowed: a result one rounding step off fails, and so does a zero of the wrong
// sign. NaN passes only with the same bits.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The exports take the latitude first and have no grid argument, so they answer from the grid
// loaded for the process. The grid under test has to be loaded before this is called.
GeoPoint exportAnswer(Direction d, double x, double y)
{
    return d == Direction::toMas ? getMas(y, x) : getGPS(y, x);
}

const char *name(Direction d)
{
    return d == Direction::toMas ? "to Mas" : "to GPS";
}

// The probes on both axes crossed, then random points.
void pointsFor(const suite::GridCase &c, const dravin::OffsetGrid &g, std::vector<double> *x,
               std::vector<double> *y)
{
    // The probes are built from both the declared edges and the accepted range, as the two can
    // differ and each is a place where an answer may change.
    const dravin::GridRange r = dravin::acceptedRange(g);
    const std::vector<double> px = suite::axisProbes(c.xMin, c.xMax, c.s, r.xFirst, r.xLast);
    const std::vector<double> py = suite::axisProbes(c.yMin, c.yMax, c.s, r.yFirst, r.yLast);
    for (double b : py)
        for (double a : px) {
            // Every x probe is paired with every y probe, x running fastest, so corners and
            // crossings of lattice lines are covered as well as the lines.
            x->push_back(a);
            y->push_back(b);
        }
    // The seed depends on the case, so grids differing in s or yMin get different points while
    // each run repeats them. With s = 2 and yMin = 50 it is 2 × 7919 + 50 = 15888.
    suite::randomPoints({r.xFirst, r.xLast, r.yFirst, r.yLast}, 20001, static_cast<std::uint64_t>(c.s * 7919 + c.yMin), x, y);
}

// The parameter is the kernel, so each test of this fixture runs once for each kernel named at the
// end of the file.
class Kernels : public ::testing::TestWithParam<Kernel> {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running at all; executing instructions the
        // processor lacks would end the whole process.
        if (!dravin::grid_api::kernelAvailable(GetParam()))
            GTEST_SKIP() << "this processor cannot run the kernel";
    }
    // The process-wide grid outlives a test unless it is released, and the next test must not get
    // answers from it.
    void TearDown() override { dravin::releaseGrid(&dravin::gLoadedGrid); }
};

TEST_P(Kernels, every_point_has_the_bits_of_the_exports_on_every_grid)
{
    for (const suite::GridCase &c : suite::gridCases()) {
        SCOPED_TRACE(suite::describe(c));
        suite::OwnedGrid owned;
        // The grid goes through its encoded form and the loader, so the kernels see what a loaded
        // file would give them, the lattice flag included.
        ASSERT_TRUE(owned.load(fixture::encode(suite::makeGrid(c))));
        // Nudged positions are read from the records, the others from the
        // lines' places: both ways are held here.
        EXPECT_EQ(owned.grid().lattice, !c.nudged);
        std::vector<double> x, y;
        pointsFor(c, owned.grid(), &x, &y);
        const std::size_t n = x.size();
        for (Direction d : {Direction::toMas, Direction::toGps}) {
            SCOPED_TRACE(name(d));
            std::vector<double> ox(n), oy(n);
            // Each pointer is followed by its stride in bytes: x in, y in, x out, y out.
            // Contiguous doubles are 8 apart.
            const PointArrays a = {reinterpret_cast<const char *>(x.data()), 8,
                                   reinterpret_cast<const char *>(y.data()), 8,
                                   reinterpret_cast<char *>(ox.data()),      8,
                                   reinterpret_cast<char *>(oy.data()),      8};
            dravin::grid_api::convertPoints(owned.grid(), d, GetParam(), a, 0, n);
            std::size_t moved = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const GeoPoint want = exportAnswer(d, x[i], y[i]);
                ASSERT_TRUE(sameBits(ox[i], want.x) && sameBits(oy[i], want.y))
                    << "point " << i << " x=" << x[i] << " y=" << y[i] << ": " << ox[i] << " " << oy[i]
                    << " against " << want.x << " " << want.y;
                // Counts the points whose x changed. Without it, a kernel and exports that both
                // handed back their inputs would agree on each point and pass.
                moved += !sameBits(ox[i], x[i]);
            }
            EXPECT_GT(moved, n / 2);  // most points were inside and shifted
        }
    }
}

// The defined area in the lanes: on every grid, untagged and with an
// extent inside its frame, each point gets the rule's bits and status
// (defined_area.h, point by point), or is left to the rule with its input
// in its output; only points that may lie in the area 360 degrees away are
// left.  Contiguous arrays, and interleaved pairs in place.
TEST_P(Kernels, in_the_defined_area_every_point_has_the_bits_and_status_of_the_rule)
{
    using dravin::grid_api::kPointToRule;
    for (const suite::GridCase &c : suite::gridCases()) {
        SCOPED_TRACE(suite::describe(c));
        suite::OwnedGrid owned;
        ASSERT_TRUE(owned.load(fixture::encode(suite::makeGrid(c))));
        const dravin::OffsetGrid &g = owned.grid();
        std::vector<double> x, y;
        pointsFor(c, g, &x, &y);
        // Copies 360 degrees away, which the rule may wrap back.
        for (std::size_t i = 0, n0 = x.size(); i < n0; i += 37) {
            // The loop's end n0 is fixed before anything is appended, so the copies are not copied
            // in turn. Points 0, 37, 74 and so on each give one copy to the east and one to the
            // west.
            x.push_back(x[i] + 360.0), y.push_back(y[i]);
            x.push_back(x[i] - 360.0), y.push_back(y[i]);
        }
        dravin::GridTag tag = {};
        const double w = c.xMax - c.xMin, h = c.yMax - c.yMin;
        // The four margins are all different, so mixing up two edges shows. On a grid from 0 to 10
        // both ways, the extent is 3 to 7.5 in x and 2 to 6.5 in y.
        tag.west = c.xMin + 0.3 * w, tag.east = c.xMax - 0.25 * w;
        tag.south = c.yMin + 0.2 * h, tag.north = c.yMax - 0.35 * h;
        // A thousandth of a cell: with s = 2 the lines are 0.5 apart and the tolerance is 0.0005.
        tag.edgeTolerance = 1e-3 / c.s;
        // On the widened edges of the extent and a double either side.
        const double inf = std::numeric_limits<double>::infinity();
        const double t = tag.edgeTolerance;
        const double mx = 0.5 * (tag.west + tag.east), my = 0.5 * (tag.south + tag.north);
        // nextafter gives the closest doubles on either side of an edge, so a comparison that is
        // strict where the rule's is not, or an edge rounded differently, changes the answer of at
        // least one probe.
        for (double e : {tag.west - t, tag.east + t})
            for (double v : {std::nextafter(e, -inf), e, std::nextafter(e, inf)})
                for (double f : {0.1, 0.5, 0.9})
                    x.push_back(v), y.push_back(tag.south + f * (tag.north - tag.south));
        // Held at the middle x, so the south and north edges decide these points without the other
        // two coming into play.
        for (double e : {tag.south - t, tag.north + t})
            for (double v : {std::nextafter(e, -inf), e, std::nextafter(e, inf)})
                x.push_back(mx), y.push_back(v);
        x.push_back(mx), y.push_back(my);
        // Taken once the last point is in: the output arrays are sized from it, and the pointers
        // below need x and y to stay as they are.
        const std::size_t n = x.size();
        // With a null tag the area comes from the grid alone; with the tag it is cut down to the
        // smaller extent.
        for (const dravin::GridTag *tagged : {static_cast<const dravin::GridTag *>(nullptr), static_cast<const dravin::GridTag *>(&tag)}) {
            SCOPED_TRACE(tagged ? "tagged" : "untagged");
            const dravin::DefinedArea area = dravin::definedArea(g, tagged);
            for (Direction d : {Direction::toMas, Direction::toGps})
                for (bool nanOutside : {false, true}) {
                    if (nanOutside && tagged == nullptr)
                        continue;  // the NaN once, on the tagged area
                    SCOPED_TRACE(testing::Message() << name(d) << (nanOutside ? ", NaN outside" : ""));
                    // The area and the choice for points outside, in the form the kernels take;
                    // one value serves both the contiguous and the in-place call.
                    const dravin::grid_api::AreaLanes lanes = dravin::grid_api::areaLanes(area, nanOutside);
                    std::vector<double> ox(n), oy(n);
                    std::vector<signed char> st(n);
                    const PointArrays a = {reinterpret_cast<const char *>(x.data()), 8,
                                           reinterpret_cast<const char *>(y.data()), 8,
                                           reinterpret_cast<char *>(ox.data()),      8,
                                           reinterpret_cast<char *>(oy.data()),      8};
                    // Returns how many points were left to the rule. Those points carry
                    // kPointToRule in the status array, which the loop below counts again.
                    const std::size_t left =
                        dravin::grid_api::convertPointsInArea(g, d, GetParam(), a, 0, n, lanes, st.data());
                    std::size_t leftSeen = 0, converted = 0;
                    for (std::size_t i = 0; i < n; ++i) {
                        // A lambda, so the text is put together only when an assertion fails and
                        // not for each point.
                        const auto where = [&] { return testing::Message() << "point " << i << " x=" << x[i]
                                                                             << " y=" << y[i] << ": "; };
                        // The rule is asked point by point, latitude first. Both functions are
                        // found through the namespace of their area argument, which is why they
                        // need no qualifier.
                        const dravin::AreaPoint r =
                            d == Direction::toMas ? toMasInArea(area, y[i], x[i]) : toGpsInArea(area, y[i], x[i]);
                        // A point left over must have its input unchanged in the output, since
                        // after an in-place call that is the one copy from which the rule can
                        // still work it out.
                        if (st[i] == kPointToRule) {
                            ++leftSeen;
                            ASSERT_TRUE(sameBits(ox[i], x[i]) && sameBits(oy[i], y[i])) << where();
                            double shifts[3];
                            // More than one shift means the longitude may match the area in more
                            // than one turn. A point with a single candidate gives the kernel no
                            // reason to pass it on.
                            ASSERT_GT(dravin::wrapShifts(area, x[i], shifts), 1) << where();
                            continue;
                        }
                        const bool in = r.outcome == dravin::PointOutcome::converted;
                        converted += in;
                        ASSERT_EQ(st[i], in ? DRAVIN_POINT_CONVERTED : DRAVIN_POINT_OUTSIDE) << where();
                        // Converted points must match the rule's result. Points outside must match
                        // what the rule returns for them, or be NaN in both coordinates when that
                        // was asked for.
                        if (in || !nanOutside)
                            ASSERT_TRUE(sameBits(ox[i], r.point.x) && sameBits(oy[i], r.point.y))
                                << where() << ox[i] << " " << oy[i] << " against " << r.point.x << " " << r.point.y;
                        else
                            ASSERT_TRUE(std::isnan(ox[i]) && std::isnan(oy[i])) << where();
                    }
                    // The returned count has to agree with the statuses, as a caller may use it to
                    // decide whether a second pass is needed.
                    EXPECT_EQ(left, leftSeen);
                    // The bound is the number of copies added above: at most n / 37 + 1 points
                    // were copied, twice each. For n = 37000 that is 2002. A kernel leaving
                    // everything to the rule would pass the checks on single points but not this
                    // one.
                    EXPECT_LE(left, 2 * (n / 37 + 1));
                    // Together with the next check, makes sure the points fall on both sides of
                    // the area: over a twentieth converted, but not all of them.
                    EXPECT_GT(converted, n / 20);
                    EXPECT_LT(converted, n);

                    // Interleaved pairs converted in place: the same bits.
                    std::vector<double> pairs(2 * n);
                    for (std::size_t i = 0; i < n; ++i)
                        pairs[2 * i] = x[i], pairs[2 * i + 1] = y[i];
                    // Input and output share their addresses, x at even and y at odd places, 16
                    // bytes from one pair to the next. A kernel that stored results before it had
                    // loaded the inputs they overlap would fail here.
                    const PointArrays p = {reinterpret_cast<const char *>(pairs.data()),     16,
                                           reinterpret_cast<const char *>(pairs.data() + 1), 16,
                                           reinterpret_cast<char *>(pairs.data()),           16,
                                           reinterpret_cast<char *>(pairs.data() + 1),       16};
                    std::vector<signed char> pst(n);
                    EXPECT_EQ(dravin::grid_api::convertPointsInArea(g, d, GetParam(), p, 0, n, lanes, pst.data()),
                              left);
                    for (std::size_t i = 0; i < n; ++i)
                        ASSERT_TRUE(sameBits(pairs[2 * i], ox[i]) && sameBits(pairs[2 * i + 1], oy[i]) &&
                                    pst[i] == st[i])
                            << "point " << i;
                }
        }
    }
}

// A run that starts and ends off the kernel's block size, from arrays laid
// out four ways: interleaved pairs converted in place, columns of a table
// of rows, arrays walked backwards, and one x for every point.
TEST_P(Kernels, strided_and_in_place_arrays_give_the_same_bits)
{
    const suite::GridCase c = suite::gridCases()[4];
    suite::OwnedGrid owned;
    ASSERT_TRUE(owned.load(fixture::encode(suite::makeGrid(c))));
    std::vector<double> x, y;
    const dravin::GridRange r = dravin::acceptedRange(owned.grid());
    // 1003 is 8 × 125 + 3, so it does not divide into blocks of 2, 4 or 8 and a remainder is left
    // for the kernel to finish.
    suite::randomPoints({r.xFirst, r.xLast, r.yFirst, r.yLast}, 1003, 11, &x, &y);
    const std::size_t n = x.size();

    // y stands before x and outY before outX, so taking the columns in the usual order would show.
    // tag and pad lie beside the coordinates to catch stray writes.
    struct Row {
        int tag;
        double y, x;
        float pad;
        double outY, outX;
    };
    for (Direction d : {Direction::toMas, Direction::toGps}) {
        SCOPED_TRACE(name(d));
        std::vector<double> pairs(2 * n);
        std::vector<Row> rows(n);
        for (std::size_t i = 0; i < n; ++i) {
            pairs[2 * i] = x[i];
            pairs[2 * i + 1] = y[i];
            rows[i] = Row{static_cast<int>(i), y[i], x[i], 0.5f, 0, 0};
        }
        std::vector<double> backX(n), backY(n), sameX(n), sameY(n);
        const double fixedX = x[0];

        char *p = reinterpret_cast<char *>(pairs.data());
        // The same addresses serve as input and output, so x and y above are kept as the untouched
        // source for the comparison.
        const PointArrays interleaved = {p, 16, p + 8, 16, p, 16, p + 8, 16};
        // Within this loop r is the rows as bytes and hides the range of the same name.
        char *r = reinterpret_cast<char *>(rows.data());
        const PointArrays columns = {r + offsetof(Row, x),    sizeof(Row), r + offsetof(Row, y),
                                     sizeof(Row),             r + offsetof(Row, outX), sizeof(Row),
                                     r + offsetof(Row, outY), sizeof(Row)};
        // Starts at the last element and steps back: point k is read from index n - 1 - k and
        // written to the same index. Results therefore line up with x and y, and the check needs
        // no reversal.
        const PointArrays backwards = {reinterpret_cast<const char *>(&x[n - 1]), -8,
                                       reinterpret_cast<const char *>(&y[n - 1]), -8,
                                       reinterpret_cast<char *>(&backX[n - 1]),   -8,
                                       reinterpret_cast<char *>(&backY[n - 1]),   -8};
        // A stride of 0 reads fixedX again for each point, while y and both outputs move on.
        const PointArrays oneX = {reinterpret_cast<const char *>(&fixedX),    0,
                                  reinterpret_cast<const char *>(y.data()),   8,
                                  reinterpret_cast<char *>(sameX.data()),     8,
                                  reinterpret_cast<char *>(sameY.data()),     8};
        // Split in runs of odd lengths, so that blocks start anywhere.
        for (const PointArrays *a : {&interleaved, &columns, &backwards, &oneX})
            for (std::size_t first = 0; first < n;) {
                // The product is taken after the remainder: first = 0 gives 1, first = 1 gives 62,
                // first = 63 gives 1 again. Runs of 1 and 62 alternate, and the minimum cuts the
                // last one to the 57 points that remain.
                const std::size_t count = std::min<std::size_t>(n - first, 1 + first % 7 * 61);
                dravin::grid_api::convertPoints(owned.grid(), d, GetParam(), *a, first, count);
                first += count;
            }

        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            const GeoPoint want = exportAnswer(d, x[i], y[i]);
            EXPECT_TRUE(sameBits(pairs[2 * i], want.x) && sameBits(pairs[2 * i + 1], want.y)) << "interleaved";
            EXPECT_TRUE(sameBits(rows[i].outX, want.x) && sameBits(rows[i].outY, want.y)) << "columns";
            // The fields between and around the columns must survive, which they would not if a
            // kernel stored a full block across the rows.
            EXPECT_TRUE(rows[i].tag == static_cast<int>(i) && rows[i].x == x[i] && rows[i].pad == 0.5f)
                << "the rest of the row untouched";
            EXPECT_TRUE(sameBits(backX[i], want.x) && sameBits(backY[i], want.y)) << "backwards";
            const GeoPoint one = exportAnswer(d, fixedX, y[i]);
            EXPECT_TRUE(sameBits(sameX[i], one.x) && sameBits(sameY[i], one.y)) << "one x";
        }
    }
}

// The kernels take a cell's lower corner from its column's and its row's
// place only where every record below the declared rows lies there bit for
// bit; a float step off or a zero of the other sign and they read the
// records.  Each grid's points get the exports' bits from every kernel.
TEST(LinePlaces, a_grid_is_a_lattice_only_where_every_record_lies_on_its_lines_bit_for_bit)
{
    // S = 2 over 0..2 by 0..2 with the extra row: 4 records a row, rows 0 to
    // 3 declared, row 4 and one record read only as upper corners.
    struct Change {
        const char *what;
        // Records are numbered row by row, four to a row: record 9 is row 2, column 1, where x is
        // 0.5, and record 14 is row 3, column 2, where y is 1.5.
        std::size_t record;
        bool onX;
        float value;
        bool lattice;
    };
    // The first entry writes the value already there, as the control. Record 17 is in row 4, past
    // the declared rows, so even a large change to it leaves the grid a lattice.
    const Change changes[] = {
        {"as made", 0, true, 0.0f, true},
        {"an x one float step off", 9, true, std::nextafter(0.5f, 1.0f), false},
        {"a y one float step off", 14, false, std::nextafter(1.5f, 0.0f), false},
        {"an x of -0 in a later row", 8, true, -0.0f, false},
        {"a y of -0 in the first row", 3, false, -0.0f, false},
        {"the extra row off", 17, true, 0.75f, true},
    };
    std::vector<double> x, y;
    suite::randomPoints({0.0, 1.9, 0.0, 1.9}, 4001, 5, &x, &y);
    // The crossings of the lattice lines, with zero in both signs: there the sign of a corner's
    // own zero could reach the result.
    for (double v : {0.0, -0.0, 0.5, 1.0, 1.5})
        for (double w : {0.0, -0.0, 0.5, 1.0, 1.5})
            x.push_back(v), y.push_back(w);
    const std::size_t n = x.size();
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        fixture::Grid g = fixture::makeGrid(2, 0, 2, 0, 2, true);
        // Five rows of four and one more record. The record numbers in the table above rest on
        // this layout.
        ASSERT_EQ(g.records.size(), 21u);
        (c.onX ? g.records[c.record].x : g.records[c.record].y) = c.value;
        suite::OwnedGrid owned;
        ASSERT_TRUE(owned.load(fixture::encode(g)));
        EXPECT_EQ(owned.grid().lattice, c.lattice);
        // The wasm kernel is tried here as well, though it is not among the parameters at the end
        // of the file. Kernels that cannot run are passed over, so how many are checked depends on
        // the machine.
        for (Kernel k : {Kernel::avx2, Kernel::avx512, Kernel::wasm}) {
            if (!dravin::grid_api::kernelAvailable(k))
                continue;
            for (Direction d : {Direction::toMas, Direction::toGps}) {
                std::vector<double> ox(n), oy(n);
                const PointArrays a = {reinterpret_cast<const char *>(x.data()), 8,
                                       reinterpret_cast<const char *>(y.data()), 8,
                                       reinterpret_cast<char *>(ox.data()),      8,
                                       reinterpret_cast<char *>(oy.data()),      8};
                dravin::grid_api::convertPoints(owned.grid(), d, k, a, 0, n);
                for (std::size_t i = 0; i < n; ++i) {
                    // The exports answer for the altered grid too, so the changed record must have
                    // the same effect in the kernels, whichever way they get the corners.
                    const GeoPoint want = exportAnswer(d, x[i], y[i]);
                    ASSERT_TRUE(sameBits(ox[i], want.x) && sameBits(oy[i], want.y))
                        << dravin::grid_api::kernelName(k) << " " << name(d) << " point " << i << " x=" << x[i]
                        << " y=" << y[i];
                }
            }
        }
    }
}

// DRAVIN_GRID_KERNEL: valgrind, which cannot run AVX-512, is given avx2.
TEST(KernelSetting, names_a_kernel_and_falls_back_to_scalar_where_it_cannot)
{
    using dravin::grid_api::kernelAvailable;
    using dravin::grid_api::kernelForSetting;
    // No setting and an empty one both mean a free choice; getenv gives null for a variable that
    // is not set.
    EXPECT_EQ(kernelForSetting(nullptr), dravin::grid_api::bestKernel());
    EXPECT_EQ(kernelForSetting(""), dravin::grid_api::bestKernel());
    EXPECT_EQ(kernelForSetting("scalar"), Kernel::scalar);
    // A kernel asked for by name but not available gives scalar, not the next best one.
    for (Kernel k : {Kernel::avx2, Kernel::avx512})
        EXPECT_EQ(kernelForSetting(dravin::grid_api::kernelName(k)), kernelAvailable(k) ? k : Kernel::scalar);
    // An unknown name also gives scalar, where no name at all gives the best kernel.
    EXPECT_EQ(kernelForSetting("sse2"), Kernel::scalar);
    // Names are matched exactly: this one differs from the accepted spelling in its capitals and
    // its trailing space.
    EXPECT_EQ(kernelForSetting("AVX2 "), Kernel::scalar);
    const Kernel best = dravin::grid_api::bestKernel();
    EXPECT_TRUE(kernelAvailable(best));
    if (kernelAvailable(Kernel::avx512)) {
        EXPECT_EQ(best, Kernel::avx512);
    }
}

INSTANTIATE_TEST_SUITE_P(EachInstructionSet, Kernels,
                         ::testing::Values(Kernel::scalar, Kernel::avx2, Kernel::avx512),
                         [](const ::testing::TestParamInfo<Kernel> &info) {
                             // GoogleTest puts this name into the test's name, so each kernel's
                             // name must be unique and made of letters, digits and underscores.
                             return std::string(dravin::grid_api::kernelName(info.param));
                         });

}  // namespace
