#include "lookup_builder.h"

#include <cfloat>
#include <cmath>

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
    return kLoaded;
}

}  // namespace dravin
