// The range test the tool's --outside uses, and the iterative inverse of
// convert --exact, against the lookup itself on grids made in code.
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dravin.h"
#include "exact_inverse.h"
#include "grid_fixture.h"
#include "grid_loader.h"
#include "grid_range.h"
#include "interpolation.h"
#include "library_state.h"
#include "process_grid.h"

namespace {

using testing_state::EmptyGridTest;

void load(const fixture::Grid &g)
{
    const std::string bytes = fixture::encode(g);
    ASSERT_EQ(testing_state::loadFromMemory(bytes.data(), bytes.size()), 1) << testing_state::lastFailureText();
}

// The smooth test field is never zero, so inside the range the lookup
// gives a non-zero offset and outside exactly zero.
bool lookedUp(double y, double x)
{
    const GeoPoint d = dravin::interpolateOffset(dravin::gLoadedGrid, y, x);
    return d.x != 0 || d.y != 0;
}

using GridRangeEmpty = EmptyGridTest;
using ExactInverse = EmptyGridTest;

struct RangeCase {
    const char *name;
    std::int32_t s, xMin, xMax, yMin, yMax;
};

void PrintTo(const RangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridRange : public EmptyGridTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(GridRange, inside_grid_and_the_range_ends_agree_with_the_lookup)
{
    const RangeCase c = GetParam();
    load(fixture::makeGrid(c.s, c.xMin, c.xMax, c.yMin, c.yMax, true));
    const dravin::GridRange r = dravin::acceptedRange(dravin::gLoadedGrid);
    EXPECT_EQ(r.xFirst, c.xMin);
    EXPECT_EQ(r.yFirst, c.yMin);

    const double inf = std::numeric_limits<double>::infinity();
    const double midY = (c.yMin + c.yMax) / 2.0, midX = (c.xMin + c.xMax) / 2.0;
    std::vector<double> xs = {r.xFirst, std::nextafter(r.xFirst, -inf), r.xLast,
                              std::nextafter(r.xLast, inf), midX, c.xMax - 1 + (c.s - 1.0) / c.s};
    std::vector<double> ys = {r.yFirst, std::nextafter(r.yFirst, -inf), r.yLast,
                              std::nextafter(r.yLast, inf), midY};
    for (double x : xs) {
        for (double y : ys) {
            SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
            EXPECT_EQ(dravin::insideGrid(dravin::gLoadedGrid, y, x), lookedUp(y, x));
        }
    }
    // The ends are the last accepted doubles.
    EXPECT_TRUE(lookedUp(midY, r.xLast));
    EXPECT_FALSE(lookedUp(midY, std::nextafter(r.xLast, inf)));
    EXPECT_TRUE(lookedUp(r.yLast, midX));
    EXPECT_FALSE(lookedUp(std::nextafter(r.yLast, inf), midX));
    EXPECT_FALSE(dravin::insideGrid(dravin::gLoadedGrid, std::nan(""), midX));
}

INSTANTIATE_TEST_SUITE_P(Grids, GridRange,
                         ::testing::Values(RangeCase{"S1", 1, 0, 2, 0, 2},
                                           // 2/3 is stored a little below: the range ends there
                                           RangeCase{"S3", 3, 20, 22, 20, 22},
                                           RangeCase{"S4BelowZero", 4, -2, 1, -3, -1},
                                           RangeCase{"S10", 10, 116, 118, 39, 41}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridRangeEmpty, inside_grid_is_false_without_a_grid)
{
    EXPECT_FALSE(dravin::insideGrid(dravin::gLoadedGrid, 1.0, 1.0));
}

// A field that changes fast enough for one lookup at the Mas point to miss
// the GPS point by far more than the tolerance.
void steepField(double x, double y, double *dx, double *dy)
{
    *dx = 2e-3 * std::sin(2.0 * x + y);
    *dy = -1.5e-3 * std::cos(x - 3.0 * y);
}

TEST_F(ExactInverse, finds_the_point_whose_image_is_the_input)
{
    load(fixture::makeGrid(4, -1, 3, 10, 13, true, steepField));
    const GeoPoint points[] = {{0.1, 11.2}, {-0.8, 10.05}, {2.7, 12.7}, {1.0, 11.0}, {1.3, 12.125}};
    for (const GeoPoint &p : points) {
        SCOPED_TRACE(testing::Message() << "x " << p.x << " y " << p.y);
        const GeoPoint mas = getMas(p.y, p.x);
        const dravin::ExactInverse r = dravin::exactInverse(dravin::gLoadedGrid, mas.y, mas.x);
        ASSERT_TRUE(r.converged);
        EXPECT_GE(r.steps, 1);
        EXPECT_LE(r.steps, dravin::kExactInverseMaxSteps);
        const GeoPoint image = getMas(r.gps.y, r.gps.x);
        EXPECT_LT(std::fabs(image.x - mas.x), 1e-12);
        EXPECT_LT(std::fabs(image.y - mas.y), 1e-12);
        EXPECT_NEAR(r.gps.x, p.x, 1e-11);
        EXPECT_NEAR(r.gps.y, p.y, 1e-11);
        // One lookup at the Mas point is not that close.
        const GeoPoint once = getGPS(mas.y, mas.x);
        EXPECT_GT(std::fabs(once.x - p.x) + std::fabs(once.y - p.y), 1e-9);
    }
}

TEST_F(ExactInverse, outside_the_grid_is_the_point_itself)
{
    load(fixture::makeGrid(4, -1, 3, 10, 13, true, steepField));
    const dravin::ExactInverse r = dravin::exactInverse(dravin::gLoadedGrid, 40.0, 5.0);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.steps, 0);
    EXPECT_EQ(r.gps.x, 5.0);
    EXPECT_EQ(r.gps.y, 40.0);
}

// Just inside the lower x edge with the offset pointing out of the grid:
// the next point lies outside, where the offset is zero, and the iteration
// cycles between the two.
TEST_F(ExactInverse, reports_a_point_that_does_not_converge)
{
    load(fixture::makeGrid(1, 0, 2, 0, 2, true,
                           [](double, double, double *dx, double *dy) { *dx = 1e-3, *dy = 0; }));
    const dravin::ExactInverse r = dravin::exactInverse(dravin::gLoadedGrid, 1.0, 0.0005);
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.steps, dravin::kExactInverseMaxSteps);
}

}  // namespace
