// The grids the array conversions are held to, and the coordinates that
// probe them: each lattice line and its neighbouring doubles, the ends of
// the accepted range and the doubles beside them, points outside, NaN,
// infinities and both zeros.
#ifndef DRAVIN_TESTS_GRID_API_SUITE_GRIDS_H
#define DRAVIN_TESTS_GRID_API_SUITE_GRIDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "grid_fixture.h"

namespace suite {

struct GridCase {
    std::int32_t s, xMin, xMax, yMin, yMax;
    bool extraRow;
    bool nudged;  // stored positions moved off the lattice by a float32 step
};

// S = 1, 3, 4 and 10, with and without the extra row, above and below zero.
const std::vector<GridCase> &gridCases();

std::string describe(const GridCase &c);

fixture::Grid makeGrid(const GridCase &c);

// Coordinates along one axis of a grid whose accepted range is first ..
// last: every lattice line from lo to hi at 1/S steps with its neighbours,
// the range ends with theirs, and values far outside.
std::vector<double> axisProbes(std::int32_t lo, std::int32_t hi, std::int32_t s, double first, double last);

// An accepted range, degrees, both ends included.
struct Range {
    double xFirst, xLast, yFirst, yLast;
};

// n points drawn in the accepted range and a little around it, x and y.
void randomPoints(const Range &range, std::size_t n, std::uint64_t seed, std::vector<double> *x,
                  std::vector<double> *y);

}  // namespace suite

#endif
