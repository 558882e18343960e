#include "lookup_builder.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "grid_format.h"

namespace dravin {
namespace {

constexpr double K = kUnitsPerDegreeF64;

// The largest offset, in grid units, whose weighted sum stays finite: the
// weights of a point inside its cell add up to K * K, so the sum is at most
// K * K times the largest offset, with room to spare for rounding.
constexpr double kLargestOffset = DBL_MAX / (2 * K * K);

// The first record with an offset beyond kLargestOffset, or -1.
std::int64_t firstHugeOffset(const OffsetGrid &g)
{
    for (std::int64_t i = 0; i < g.recordCount; ++i)
        if (!(std::fabs(g.offsets[i].x) <= kLargestOffset && std::fabs(g.offsets[i].y) <= kLargestOffset))
            return i;
    return -1;
}

// Each line's place, and whether every record below the declared rows lies
// on its column's x and its row's y.  The width of line c is that of its
// subdivision c % S, as the lookup finds it.
void fillLinePlaces(OffsetGrid *g)
{
    const std::int64_t s = g->subdivisions;
    const std::int64_t stride = g->rowStride;
    const std::int64_t rows = (std::int64_t{g->yMax} - g->yMin) * s;
    const StoredPosition *p = g->positions;
    for (std::int64_t c = 0; c < stride; ++c)
        g->columnPlaces[c] = LinePlace{c < g->recordCount ? static_cast<double>(p[c].x) : 0.0, g->cellWidths[c % s]};
    for (std::int64_t r = 0; r < rows; ++r)
        g->rowPlaces[r] =
            LinePlace{r * stride < g->recordCount ? static_cast<double>(p[r * stride].y) : 0.0, g->cellWidths[r % s]};
    // Bit for bit: a zero's sign can reach the lookup's result.
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    bool lattice = g->recordCount >= rows * stride;
    for (std::int64_t r = 0; lattice && r < rows; ++r) {
        const StoredPosition *row = p + r * stride;
        for (std::int64_t c = 0; lattice && c < stride; ++c)
            lattice = same(row[c].y, row[0].y) && same(row[c].x, p[c].x);
    }
    g->lattice = lattice;
}

}  // namespace

// The first row's x positions, taken inside their degree, start the
// subdivisions.
LoadResult fillStarts(OffsetGrid *g, std::int64_t begin, std::int64_t end)
{
    const std::int64_t n = end < g->subdivisions ? end : g->subdivisions;
    for (std::int64_t i = begin; i < n; ++i) {
        const float x = g->positions[i].x;
        if (!startInRange(x))
            return LoadResult{DRAVIN_LOAD_START_OUT_OF_RANGE, i};
        const float start = subdivisionStart(x);
        // Starts must rise: a zero or negative width would divide by zero
        // or fold the cell over.
        if (i > 0 && !(start > g->subdivisionStarts[i - 1]))
            return LoadResult{DRAVIN_LOAD_STARTS_NOT_INCREASING, i};
        g->subdivisionStarts[i] = start;
    }
    return kLoaded;
}

LoadResult buildLookup(OffsetGrid *g)
{
    if (const std::int64_t huge = firstHugeOffset(*g); huge >= 0)
        return LoadResult{DRAVIN_LOAD_OFFSET_TOO_LARGE, huge};
    const std::int32_t s = g->subdivisions;
    const float *first = g->subdivisionStarts;

    // The range test compares x with xMin and x + 1 with xMax + last, last
    // being the final subdivision start in degrees: the same doubles, formed
    // here once.
    const double last = first[s - 1] / K;
    g->rangeLow[0] = g->xMin;
    g->rangeLow[1] = g->yMin;
    g->rangeHigh[0] = g->xMax + last;
    g->rangeHigh[1] = g->yMax + last;
    g->lowUnits[0] = static_cast<double>(std::int64_t{g->xMin} * kUnitsPerDegree);
    g->lowUnits[1] = static_cast<double>(std::int64_t{g->yMin} * kUnitsPerDegree);
    g->xLowNonNegative = g->xMin >= 0;
    g->yLowNonNegative = g->yMin >= 0;

    // The width of subdivision j of a degree.  The last one reaches to the
    // next degree's first sample, so the offset runs on continuously across
    // whole degrees; with one subdivision that is K.
    double *widths = g->cellWidths;
    for (std::int32_t j = 0; j + 1 < s; ++j)
        widths[j] = static_cast<double>(first[j + 1]) - first[j];
    widths[s - 1] = (K - first[s - 1]) + first[0];

    const GridShape shape = gridShape(s, g->xMin, g->xMax, g->yMin, g->yMax);
    g->cornersPresent = g->recordCount >= samplesWithCorners(shape);
    fillLinePlaces(g);
    return kLoaded;
}

}  // namespace dravin
