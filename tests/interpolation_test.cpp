// The offset lookup, held to the bit against a plain model of its
// arithmetic, and checked against expectations that need no model: samples
// give back their own shifted coordinates, the offset runs on continuously
// across cells, the accepted range ends where it should.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "grid_range.h"
#include "interpolation.h"
#include "library_state.h"
#include "reference_model.h"

namespace {

using dravin::gLoadedGrid;
using dravin::interpolateOffset;
using dravin::subdivisionIndex;
using testing_state::sameBits;

const double kInf = std::numeric_limits<double>::infinity();

struct Layout {
    std::int32_t s, xMin, xMax, yMin, yMax;
    bool extraRow;
};

std::string describe(const Layout &l)
{
    return "S=" + std::to_string(l.s) + " x " + std::to_string(l.xMin) + ".." + std::to_string(l.xMax) +
           " y " + std::to_string(l.yMin) + ".." + std::to_string(l.yMax) +
           (l.extraRow ? " with the extra row" : " without the extra row");
}

class Interpolation : public testing_state::EmptyGridTest {
protected:
    reference::Grid load(const fixture::Grid &file) { return testing_state::loadWithModel(file); }
};

// The stepping answer to what dravin::lastAccepted finds by bisection: from
// limit - 1, one double at a time, at most maxSteps of them; NaN when that
// is not enough (near zero it never is).
double steppedLastAccepted(double limit, int maxSteps = 1 << 20)
{
    double v = limit - 1;
    int steps = 0;
    while (v + 1 > limit && steps++ < maxSteps)
        v = std::nextafter(v, -kInf);
    while (std::nextafter(v, kInf) + 1 <= limit && steps++ < maxSteps)
        v = std::nextafter(v, kInf);
    return steps <= maxSteps ? v : std::nan("");
}

// Coordinates along one axis that probe every kind of place: each
// subdivision and degree line and its neighbouring doubles, points inside
// cells, the ends of the accepted range and just beyond, and far outside.
std::vector<double> probes(std::int32_t lo, std::int32_t hi, std::int32_t s, double last)
{
    std::vector<double> v;
    for (std::int64_t k = 0; k <= std::int64_t{hi - lo} * s; ++k) {
        const double line = lo + static_cast<double>(k / s) + static_cast<double>(k % s) / s;
        v.push_back(line);
        v.push_back(static_cast<float>(line));  // where the file's sample sits
        v.push_back(std::nextafter(line, -kInf));
        v.push_back(std::nextafter(line, kInf));
        v.push_back(line + 0.37 / s);
        v.push_back(line + 0.5 / s);
    }
    const double end = dravin::lastAccepted(hi + last);
    v.push_back(end);
    v.push_back(std::nextafter(end, kInf));
    v.push_back(std::nextafter(end, -kInf));
    v.push_back(hi - 1 + last);
    v.push_back(lo - 1e-9);
    v.push_back(std::nextafter(static_cast<double>(lo), -kInf));
    v.push_back(lo - 1.0);
    v.push_back(hi + 1.0);
    v.push_back(kInf);
    v.push_back(-kInf);
    return v;
}

const Layout kLayouts[] = {
    {1, 0, 2, 0, 2, true},     {1, 0, 2, 0, 2, false},    {3, 18, 21, 19, 21, true},
    {3, 18, 21, 19, 21, false}, {4, 0, 2, 0, 2, true},    {4, 0, 2, 0, 2, false},
    {10, 5, 7, 7, 8, true},    {10, 5, 7, 7, 8, false},   {4, -3, 1, -2, 1, true},
    {3, -2, 0, -3, -1, false}, {4, 116, 118, 39, 41, true}, {1, -180, -178, -90, -88, true},
};

TEST_F(Interpolation, every_probe_matches_the_model_to_the_bit)
{
    for (const Layout &l : kLayouts) {
        SCOPED_TRACE(describe(l));
        const reference::Grid m = load(fixture::makeGrid(l.s, l.xMin, l.xMax, l.yMin, l.yMax, l.extraRow));
        const double last = m.starts[l.s - 1] / 1e6;
        std::size_t inside = 0;
        for (double y : probes(l.yMin, l.yMax, l.s, last))
            for (double x : probes(l.xMin, l.xMax, l.s, last)) {
                const GeoPoint got = interpolateOffset(gLoadedGrid, y, x);
                const reference::Point want = reference::offsetAt(m, y, x);
                ASSERT_TRUE(sameBits(got, GeoPoint{want.x, want.y}))
                    << "x=" << x << " y=" << y << " got " << got.x << "," << got.y;
                inside += got.x != 0.0;
            }
        EXPECT_GT(inside, 100u);  // the probes did reach inside the grid
    }
}

TEST_F(Interpolation, range_ends_by_bisection_are_the_stepping_answer)
{
    for (const Layout &l : kLayouts) {
        SCOPED_TRACE(describe(l));
        load(fixture::makeGrid(l.s, l.xMin, l.xMax, l.yMin, l.yMax, l.extraRow));
        const dravin::GridRange r = dravin::acceptedRange(gLoadedGrid);
        const double x = steppedLastAccepted(gLoadedGrid.rangeHigh[0]);
        const double y = steppedLastAccepted(gLoadedGrid.rangeHigh[1]);
        ASSERT_FALSE(std::isnan(x) || std::isnan(y)) << "stepping did not end";
        EXPECT_TRUE(sameBits(r.xLast, x)) << r.xLast << " " << x;
        EXPECT_TRUE(sameBits(r.yLast, y)) << r.yLast << " " << y;
        EXPECT_EQ(r.xFirst, l.xMin);
        EXPECT_EQ(r.yFirst, l.yMin);
    }
}

TEST_F(Interpolation, range_ends_near_zero_answer_at_once)
{
    // S = 1, x 0..1, y 0..1: the limit is 1, and the last v with v + 1 <= 1
    // is 2^-53 (1 + 2^-53 ties to 1), some 4e18 doubles above limit - 1 = 0.
    load(fixture::makeGrid(1, 0, 1, 0, 1, true));
    const dravin::GridRange r = dravin::acceptedRange(gLoadedGrid);
    EXPECT_EQ(r.xLast, std::ldexp(1.0, -53));
    EXPECT_EQ(r.yLast, std::ldexp(1.0, -53));
    EXPECT_TRUE(std::isnan(steppedLastAccepted(1.0)));  // the search stepping cannot finish
    EXPECT_NE(interpolateOffset(gLoadedGrid, r.yLast, r.xLast).x, 0.0);
    EXPECT_TRUE(sameBits(interpolateOffset(gLoadedGrid, r.yLast, std::nextafter(r.xLast, kInf)), GeoPoint{0, 0}));

    // Limits around zero and negative ones, where the doubles' order flips.
    for (double limit : {1.0, 0.5, 1e-300, 0.0, -0.25, -1.0, -3.75, 1e9 + 0.75}) {
        SCOPED_TRACE(limit);
        const double v = dravin::lastAccepted(limit);
        EXPECT_TRUE(v + 1 <= limit);
        EXPECT_FALSE(std::nextafter(v, kInf) + 1 <= limit);
    }
}

TEST_F(Interpolation, floor_and_the_continuous_width_change_only_what_they_must)
{
    // With one subdivision and no negative coordinates neither rule has
    // anything to change: the original arithmetic, bit for bit.  With four,
    // only the width of each degree's last subdivision differs.
    const reference::Rules original{false, false, false};
    const reference::Rules truncating{false, true, false};
    for (const Layout &l : {Layout{1, 0, 3, 10, 12, true}, Layout{4, 0, 2, 0, 2, true}}) {
        SCOPED_TRACE(describe(l));
        const reference::Grid m = load(fixture::makeGrid(l.s, l.xMin, l.xMax, l.yMin, l.yMax, l.extraRow));
        const double last = m.starts[l.s - 1] / 1e6;
        for (double y : probes(l.yMin, l.yMax, l.s, last))
            for (double x : probes(l.xMin, l.xMax, l.s, last)) {
                const GeoPoint got = interpolateOffset(gLoadedGrid, y, x);
                const reference::Point want =
                    reference::offsetAt(m, y, x, l.s == 1 ? original : truncating);
                ASSERT_TRUE(sameBits(got, GeoPoint{want.x, want.y})) << "x=" << x << " y=" << y;
            }
    }
}

TEST_F(Interpolation, a_point_on_a_sample_gets_that_samples_shifted_coordinates)
{
    // Samples on multiples of 1/S that float32 holds exactly, on both sides
    // of zero degrees.
    for (const Layout &l : {Layout{1, 0, 2, 0, 2, true}, Layout{4, 0, 2, 0, 2, true},
                            Layout{4, -3, 1, -2, 1, true}, Layout{2, -181, -179, -91, -89, true}}) {
        SCOPED_TRACE(describe(l));
        const fixture::Grid file = fixture::makeGrid(l.s, l.xMin, l.xMax, l.yMin, l.yMax, l.extraRow);
        load(file);
        const std::int64_t stride = std::int64_t{l.xMax - l.xMin} * l.s;
        for (std::int64_t row = 0; row < std::int64_t{l.yMax - l.yMin} * l.s; ++row)
            for (std::int64_t col = 0; col < stride; ++col) {
                const fixture::Record &r = file.records[row * stride + col];
                const GeoPoint p = getMas(r.y, r.x);
                EXPECT_NEAR(p.x, r.shiftedX, 1e-12) << "sample " << row << "," << col;
                EXPECT_NEAR(p.y, r.shiftedY, 1e-12) << "sample " << row << "," << col;
            }
    }
}

TEST_F(Interpolation, negative_coordinates_land_in_their_own_cell)
{
    // Truncation toward zero would put these points into a cell of the wrong
    // degree and subdivision: the original arithmetic misses the sample.
    const fixture::Grid file = fixture::makeGrid(4, -3, 1, -2, 1, true);
    const reference::Grid m = load(file);
    const fixture::Record &r = file.records[3 * 16 + 5];  // x = -1.75, y = -1.25
    const GeoPoint got = getMas(r.y, r.x);
    EXPECT_NEAR(got.x, r.shiftedX, 1e-12);
    EXPECT_NEAR(got.y, r.shiftedY, 1e-12);
    const reference::Point truncated = reference::mas(m, r.y, r.x, reference::Rules{false, true, false});
    EXPECT_FALSE(std::fabs(truncated.x - r.shiftedX) + std::fabs(truncated.y - r.shiftedY) <= 1e-6);
}

TEST_F(Interpolation, the_offset_is_continuous_across_subdivision_and_degree_lines)
{
    const fixture::Grid file = fixture::makeGrid(4, 0, 3, 0, 3, true);
    const reference::Grid m = load(file);
    const double y = 1.3;
    for (double line = 0.25; line < 2.9; line += 0.25) {
        SCOPED_TRACE(line);
        const GeoPoint below = interpolateOffset(gLoadedGrid, y, line - 1e-9);
        const GeoPoint at = interpolateOffset(gLoadedGrid, y, line);
        EXPECT_NEAR(below.x, at.x, 1e-11);
        EXPECT_NEAR(below.y, at.y, 1e-11);
    }
    // A whole degree as the last subdivision's width made the offset jump
    // at each whole degree; the check above would see it.
    const reference::Point below = reference::offsetAt(m, y, 2.0 - 1e-9, reference::Rules{true, false});
    const reference::Point at = reference::offsetAt(m, y, 2.0, reference::Rules{true, false});
    EXPECT_GT(std::fabs(below.x - at.x) + std::fabs(below.y - at.y), 1e-6);
}

TEST_F(Interpolation, one_double_below_a_whole_degree_the_point_is_in_the_cell_left_of_it)
{
    // Regression: the whole degrees above the bound were a quotient in
    // doubles, which rounds up to the next degree for the double just below
    // one when the bound lies far below it; that point was extrapolated
    // three cells out of the next degree's last subdivision (about 1e-5
    // degrees off here) instead of landing beside the degree line.
    struct Case {
        const char *name;
        fixture::Grid file;
        bool alongX;
    } cases[] = {{"x from -60", fixture::makeGrid(4, -60, 2, 0, 1, true), true},
                 {"y from -60", fixture::makeGrid(4, 0, 1, -60, 2, true), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.file);
        for (int degree = -59; degree <= 1; ++degree) {
            SCOPED_TRACE(degree);
            const double below = std::nextafter(static_cast<double>(degree), -kInf);
            const GeoPoint justBelow = c.alongX ? interpolateOffset(gLoadedGrid, 0.6, below)
                                                : interpolateOffset(gLoadedGrid, below, 0.6);
            const GeoPoint on = c.alongX ? interpolateOffset(gLoadedGrid, 0.6, degree)
                                         : interpolateOffset(gLoadedGrid, degree, 0.6);
            ASSERT_NEAR(justBelow.x, on.x, 1e-12);
            ASSERT_NEAR(justBelow.y, on.y, 1e-12);
        }
    }
}

TEST_F(Interpolation, halfway_between_two_samples_is_their_mean_in_every_subdivision)
{
    // A field linear in x along the sample row: bilinear interpolation must
    // reproduce it, including in each degree's last subdivision.
    const fixture::Grid file = fixture::makeGrid(4, 0, 2, 0, 2, true, [](double x, double, double *dx, double *dy) {
        *dx = 1e-4 * x;
        *dy = -2e-4 * x;
    });
    load(file);
    for (int col = 0; col < 7; ++col) {
        SCOPED_TRACE(col);
        const double x = col * 0.25 + 0.125;
        const GeoPoint d = interpolateOffset(gLoadedGrid, 1.0, x);
        EXPECT_NEAR(d.x, 1e-4 * x, 1e-15);
        EXPECT_NEAR(d.y, -2e-4 * x, 1e-15);
    }
}

TEST_F(Interpolation, the_range_ends_at_the_last_subdivision_start_as_stored)
{
    struct Case {
        const char *name;
        double y, x;
        bool inside;
    };
    // S = 3 near 20 degrees: the first row's last x is stored a few units
    // below two thirds, and that stored start ends both axes.
    const reference::Grid m = load(fixture::makeGrid(3, 18, 21, 19, 21, true));
    const double last = m.starts[2] / 1e6;
    ASSERT_LT(last, 2.0 / 3.0);
    const double endX = dravin::lastAccepted(21 + last), endY = dravin::lastAccepted(21 + last);
    const Case cases[] = {
        {"lower corner", 19.0, 18.0, true},
        {"just below xMin", 19.5, std::nextafter(18.0, -kInf), false},
        {"just below yMin", std::nextafter(19.0, -kInf), 18.5, false},
        {"last accepted x", 20.0, endX, true},
        {"next double in x", 20.0, std::nextafter(endX, kInf), false},
        {"last accepted y", endY, 19.5, true},
        {"next double in y", std::nextafter(endY, kInf), 19.5, false},
        {"nominal two thirds of the last degree", 20.0, 20.0 + 2.0 / 3.0, false},
        {"upper corner", endY, endX, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GeoPoint d = interpolateOffset(gLoadedGrid, c.y, c.x);
        EXPECT_EQ(d.x != 0.0 || d.y != 0.0, c.inside) << d.x << "," << d.y;
    }
}

TEST_F(Interpolation, nan_or_no_grid_gives_a_zero_offset)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(sameBits(interpolateOffset(gLoadedGrid, 1.0, 1.0), GeoPoint{0, 0}));  // empty grid
    load(fixture::makeGrid(1, 0, 2, 0, 2, true));
    for (const auto &[y, x] : {std::pair{nan, 1.0}, std::pair{1.0, nan}, std::pair{nan, nan}})
        EXPECT_TRUE(sameBits(interpolateOffset(gLoadedGrid, y, x), GeoPoint{0, 0}));
}

TEST(SubdivisionIndex, even_spacing_of_the_degree_on_both_sides_of_zero)
{
    struct Case {
        std::int32_t s;
        double v;
        std::int32_t expected;
    } cases[] = {
        {4, 0.0, 0},          {4, 249999.9, 0},   {4, 250000.0, 1},     {4, 999999.99, 3},
        {4, 1000000.0, 0},    {4, 52750000.0, 3}, {4, -0.5, 3},         {4, -250000.0, 3},
        {4, -250000.5, 2},    {4, -1000000.0, 0}, {4, -1750000.0, 1},   {1, -123456.0, 0},
        {1, 987654.0, 0},     {10, 99999.0, 0},   {10, 100000.0, 1},    {10, -100000.0, 9},
        // A sample stored a little below its nominal start falls into the
        // subdivision before it.
        {3, 666666.0, 1},     {3, 666667.0, 2},   {3, 20666666.0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(subdivisionIndex(c.s, c.v), c.expected) << "S=" << c.s << " v=" << c.v;
}

}  // namespace
