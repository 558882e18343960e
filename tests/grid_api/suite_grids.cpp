/*
 * Turns a fixed table of cases into grids and into the coordinates to try on them. A case becomes
 * a regular lattice first and then, if marked as nudged, has about a third of its records past the
 * first row displaced. Coordinates come either as one-axis probes or as random pairs. Random draws
 * start from a seed taken from the case or the caller, so a run can be repeated.
 */
#include "suite_grids.h"

#include <cmath>
#include <limits>
#include <random>

namespace suite {

const std::vector<GridCase> &gridCases()
{
    static const std::vector<GridCase> cases = {
        {1, 0, 2, 0, 2, true, false},         {1, -180, -178, -90, -88, false, false},
        {3, 18, 21, 19, 21, true, false},     {3, -2, 0, -3, -1, false, true},
        {4, -3, 1, -2, 1, true, true},        {4, 116, 118, 39, 41, false, false},
        {10, 5, 8, 7, 9, true, true},         {10, -8, -5, -9, -7, false, false},
        // The most widths the AVX-512 kernel keeps in registers, and more.
        {16, 1, 3, -1, 1, true, true},        {24, -1, 1, 30, 32, false, true},
    };
    return cases;
}

std::string describe(const GridCase &c)
{
    return "S=" + std::to_string(c.s) + " x " + std::to_string(c.xMin) + ".." + std::to_string(c.xMax) + " y " +
           std::to_string(c.yMin) + ".." + std::to_string(c.yMax) + (c.extraRow ? ", extra row" : "") +
           (c.nudged ? ", nudged" : "");
}

fixture::Grid makeGrid(const GridCase &c)
{
    fixture::Grid g = fixture::makeGrid(c.s, c.xMin, c.xMax, c.yMin, c.yMax, c.extraRow);
    if (c.nudged) {
        // Past the first row, whose x starts the subdivisions.
        std::mt19937_64 rng(static_cast<std::uint64_t>(c.s * 1000 + c.xMin));
        // A row holds S records per degree of width, so S = 3 over x -2..0 starts at index 3 * 2 =
        // 6.
        for (std::size_t i = static_cast<std::size_t>(c.s) * (c.xMax - c.xMin); i < g.records.size(); ++i)
            if (rng() % 3 == 0) {
                fixture::Record &r = g.records[i];
                // The float targets pick the float overload of nextafter; a double target would
                // make a step too small to survive storing as float32.
                r.x = std::nextafter(r.x, rng() % 2 ? 1e9f : -1e9f);
                r.y = std::nextafter(r.y, rng() % 2 ? 1e9f : -1e9f);
            }
    }
    return g;
}

std::vector<double> axisProbes(std::int32_t lo, std::int32_t hi, std::int32_t s, double first, double last)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v;
    // The last line is included: 18..21 at S = 3 gives k = 0..9, and k = 4 is 18 + 1 + 1/3.
    for (std::int64_t k = 0; k <= std::int64_t{hi - lo} * s; ++k) {
        const double line = lo + static_cast<double>(k / s) + static_cast<double>(k % s) / s;
        // The float32 rounding of a line can differ from its double, so both are probed, as is a
        // point 0.29 of a cell beyond.
        for (double p : {line, static_cast<double>(static_cast<float>(line)), line + 0.29 / s})
            v.insert(v.end(), {p, std::nextafter(p, -inf), std::nextafter(p, inf)});
    }
    for (double end : {first, last})
        v.insert(v.end(), {end, std::nextafter(end, -inf), std::nextafter(end, inf)});
    v.insert(v.end(), {lo - 1.0, hi + 1.0, 0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e300,
                       -1e300});
    return v;
}

void randomPoints(const Range &range, std::size_t n, std::uint64_t seed, std::vector<double> *x,
                  std::vector<double> *y)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dx(range.xFirst - 0.02, range.xLast + 0.02);
    std::uniform_real_distribution<double> dy(range.yFirst - 0.02, range.yLast + 0.02);
    for (std::size_t i = 0; i < n; ++i) {
        // Points are appended, so what the vectors already hold stays; x is drawn before y from
        // the one generator.
        x->push_back(dx(rng));
        y->push_back(dy(rng));
    }
}

}  // namespace suite
