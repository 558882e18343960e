// The exact inverse where its first form gave up: a Mas point beyond the
// grid's edge whose GPS point lies inside, and a surface that steps by a
// fraction of a nanodegree across a lattice line, where the iteration
// cycles above 1e-12 degrees.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "dravin.h"
#include "exact_inverse.h"
#include "grid_fixture.h"
#include "grid_loader.h"
#include "grid_range.h"
#include "library_state.h"
#include "offset_grid.h"

namespace {

using ExactInverseSteps = testing_state::EmptyGridTest;

double residualOf(const dravin::ExactInverse &r, double masY, double masX)
{
    const GeoPoint image = getMas(r.gps.y, r.gps.x);
    return std::fmax(std::fabs(image.x - masX), std::fabs(image.y - masY));
}

// The demo grid's Mas point beyond its upper edges: the iteration starts
// outside, where the offset is zero, and must step onto the grid.
TEST_F(ExactInverseSteps, finds_the_gps_point_inside_for_a_mas_point_beyond_the_edge)
{
    ASSERT_EQ(testing_state::loadFromFile(DRAVIN_DEMO_GRID), 1) << testing_state::lastFailureText();
    const double masX = 13.750206213526, masY = 52.698956972905;
    ASSERT_FALSE(dravin::insideGrid(dravin::gLoadedGrid, masY, masX));
    const dravin::ExactInverse r = dravin::exactInverse(dravin::gLoadedGrid, masY, masX);
    ASSERT_EQ(r.outcome, dravin::InverseOutcome::converged) << dravin::inverseOutcomeText(r.outcome);
    EXPECT_TRUE(dravin::insideGrid(dravin::gLoadedGrid, r.gps.y, r.gps.x));
    EXPECT_LT(residualOf(r, masY, masX), 1e-12);
    EXPECT_GT(std::fabs(r.gps.x - masX), 1e-4);  // not the input passed through

    // Beyond the edge by more than any shift: no preimage inside, the
    // point is its own inverse.
    const dravin::ExactInverse far = dravin::exactInverse(dravin::gLoadedGrid, masY + 1, masX + 1);
    EXPECT_EQ(far.outcome, dravin::InverseOutcome::outside);
    EXPECT_TRUE(far.converged);
    EXPECT_EQ(far.gps.x, masX + 1);
    EXPECT_EQ(far.gps.y, masY + 1);
}

void steepField(double x, double y, double *dx, double *dy)
{
    *dx = 2e-3 * std::sin(2.0 * x + y);
    *dy = -1.5e-3 * std::cos(x - 3.0 * y);
}

// One column's stored x one float32 step off its lattice line: the lookup
// takes the cell from the even spacing but the fraction from the stored
// position, so the surface steps by about 5e-10 degrees across that line,
// as it does on imported grids where 10^6 / S is no whole number.
TEST_F(ExactInverseSteps, settles_within_the_resolution_where_the_surface_steps)
{
    fixture::Grid g = fixture::makeGrid(4, 0, 3, 10, 12, true, steepField);
    const std::int64_t stride = (g.header.xMax - g.header.xMin) * g.header.subdivisions;
    const int column = 6;  // x = 1.5
    for (std::size_t i = column; i < g.records.size(); i += static_cast<std::size_t>(stride)) {
        fixture::Record &r = g.records[i];
        const float moved = std::nextafter(r.x, 2.0f);
        r.shiftedX += moved - r.x;  // the same offset, at the moved position
        r.x = moved;
    }
    const std::string bytes = fixture::encode(g);
    ASSERT_EQ(testing_state::loadFromMemory(bytes.data(), bytes.size()), 1) << testing_state::lastFailureText();

    // Mas points between the images of the two sides of the line: where
    // the surface steps forward there, getMas reaches none of them and the
    // iteration cycles across the line, above 1e-12 but within 5e-10.
    int aboveTolerance = 0, points = 0;
    for (double y = 10.1; y < 11.7; y += 0.01) {
        const GeoPoint left = getMas(y, std::nextafter(1.5, 0.0)), right = getMas(y, 1.5);
        const GeoPoint mas = {(left.x + right.x) / 2, (left.y + right.y) / 2};
        const dravin::ExactInverse r = dravin::exactInverse(dravin::gLoadedGrid, mas.y, mas.x);
        ++points;
        ASSERT_EQ(r.outcome, dravin::InverseOutcome::converged)
            << "y " << y << ": " << dravin::inverseOutcomeText(r.outcome) << ", residual " << r.residual;
        const double residual = residualOf(r, mas.y, mas.x);
        EXPECT_EQ(residual, r.residual);
        EXPECT_LE(residual, dravin::kExactInverseResolution);
        EXPECT_NEAR(r.gps.x, 1.5, 1e-9);
        aboveTolerance += residual >= dravin::kExactInverseTolerance;
    }
    // The step is real: some of these cycle above 1e-12, where the
    // iteration used to report no convergence.
    EXPECT_GT(aboveTolerance, 0) << "of " << points;
}

}  // namespace
