// A second, deliberately plain rendering of the library's arithmetic, built
// straight from a fixture's records rather than from the library's loader,
// so that the tests can hold every result to the bit.
#ifndef DRAVIN_TESTS_REFERENCE_MODEL_H
#define DRAVIN_TESTS_REFERENCE_MODEL_H

#include <cstdint>
#include <vector>

#include "grid_fixture.h"

namespace reference {

struct Point {
    double x, y;
};

// Which rules the model follows.  The library's are the defaults; the other
// settings give the original arithmetic it was derived from (truncation
// toward zero, and a whole degree as the width of a degree's last
// subdivision), against which the tests show where and only where the two
// part ways.
struct Rules {
    bool floorRemainders = true;   // else truncate, remainder takes the sign
    bool continuousWidth = true;   // else the last subdivision is K wide
    bool wholeDegreesFromFloor = true;  // else a quotient in doubles, truncated
};

struct Grid {
    std::int32_t s;
    std::int64_t n;
    std::int32_t xMin, xMax, yMin, yMax, rowStride;
    std::vector<float> starts;
    std::vector<Point> positions, offsets;
};

Grid load(const fixture::Grid &file, Rules rules = {});
Point offsetAt(const Grid &g, double y, double x, Rules rules = {});
Point mas(const Grid &g, double y, double x, Rules rules = {});
Point gps(const Grid &g, double y, double x, Rules rules = {});

}  // namespace reference

#endif
