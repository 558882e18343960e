// The lattice and frame of an imported grid.  With S the least common
// multiple of the denominators of every spacing and edge, every source node
// is a sample and every cell lies inside one source cell, so that the
// grid's bilinear cells reproduce the source's.  The frame reaches a margin
// of cells beyond the source on every side, so that the Mas images of edge
// points and points just inside the edges are served too.
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>

#include "grid_import.h"
#include "surface.h"

namespace dravin::import {
namespace {

constexpr std::int64_t kMaxDenominator = 100000000;

// The smallest denominator q of a fraction p / q within 1e-9 degrees of v
// (continued fractions), or 0 when there is none up to kMaxDenominator.
std::int64_t denominatorOf(double v)
{
    const double tolerance = 1e-9;
    double x = std::fabs(v) - std::floor(std::fabs(v));
    // Convergents h / k of the fraction part.
    std::int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double rest = x;
    for (int step = 0; step < 64; ++step) {
        const double a = std::floor(rest);
        if (a > static_cast<double>(kMaxDenominator))
            return 0;
        const std::int64_t ai = static_cast<std::int64_t>(a);
        const std::int64_t h2 = ai * h1 + h0, k2 = ai * k1 + k0;
        if (k2 > kMaxDenominator)
            return 0;
        h0 = h1, h1 = h2, k0 = k1, k1 = k2;
        if (std::fabs(x - static_cast<double>(h1) / static_cast<double>(k1)) <= tolerance)
            return k1;
        const double frac = rest - a;
        if (frac <= 0)
            return k1;
        rest = 1.0 / frac;
    }
    return 0;
}

struct Frame {
    std::int64_t xMin, xMax, yMin, yMax, stride, rows, records;
};

Frame frameFor(const Extent &e, std::int64_t s, std::int64_t margin)
{
    const double reach = static_cast<double>(margin) / static_cast<double>(s);
    const double step = 1.0 / static_cast<double>(s);
    Frame f;
    // The accepted range ends at the last column's start, xMax - 1/S.
    f.xMin = static_cast<std::int64_t>(std::floor(e.west - reach));
    f.xMax = static_cast<std::int64_t>(std::ceil(e.east + reach + step));
    f.yMin = static_cast<std::int64_t>(std::floor(e.south - reach));
    f.yMax = static_cast<std::int64_t>(std::ceil(e.north + reach + step));
    f.stride = (f.xMax - f.xMin) * s;
    f.rows = (f.yMax - f.yMin) * s + 1;  // with the extra row,
    // and the record after it; a product past 64 bits is past every limit
    f.records = f.rows <= INT32_MAX && f.stride <= INT32_MAX ? f.rows * f.stride + 1 : INT64_MAX;
    return f;
}

constexpr const char *kPastTheLimit = "more records than the limit";

// Why a frame can't be written: past the lookup's 32-bit indices or past
// the record limit.  Null when it can.
const char *tooLarge(const Frame &f, std::int64_t limit)
{
    if (f.xMin < INT32_MIN || f.xMax > INT32_MAX || f.yMin < INT32_MIN || f.yMax > INT32_MAX)
        return "bounds outside the 32-bit range of whole degrees";
    if (f.stride > INT32_MAX || f.rows > INT32_MAX || f.rows * f.stride > INT32_MAX)
        return "too large for the grid file's 32-bit sample indices";
    if (f.records > limit)
        return kPastTheLimit;
    return nullptr;
}

// Enough cells for the Mas image of every edge point to be looked up with
// the edge value: one more than the largest shift covers.  The taper takes
// as many again to fall to no shift.
std::int64_t marginFor(const ImportOptions &o, double shift, std::int64_t s)
{
    if (o.marginCells >= 0)
        return o.marginCells;
    const std::int64_t hold = 1 + static_cast<std::int64_t>(std::ceil(shift * static_cast<double>(s)));
    return o.fill == Fill::taper ? 2 * hold : hold;
}

// Why the source asks for S: the edge or spacing of the largest
// denominator, which S must be a multiple of for every node to be a
// sample.
std::string whyNatural(const SourceGrid &g, std::int64_t s)
{
    static const char *const kWhat[4] = {"west edge", "south edge", "longitude spacing", "latitude spacing"};
    std::int64_t most = 0;
    std::string text;
    for (const Subgrid &sub : g.subgrids) {
        const double values[4] = {sub.west, sub.south, sub.lonStep, sub.latStep};
        for (int i = 0; i < 4; ++i) {
            const std::int64_t q = denominatorOf(values[i]);
            if (q <= most)
                continue;
            most = q;
            char value[48];
            std::snprintf(value, sizeof value, "%.10g", values[i]);
            text = "S = " + std::to_string(s) + " keeps every source node a sample: subgrid " + sub.name + "'s " +
                   kWhat[i] + ", " + value + " degrees, is a whole number of 1/" + std::to_string(q) +
                   " degree";
        }
    }
    return text;
}

}  // namespace

std::int32_t naturalSubdivisions(const SourceGrid &g, std::string *why)
{
    std::int64_t s = 1;
    for (const Subgrid &sub : g.subgrids) {
        for (const double v : {sub.west, sub.south, sub.lonStep, sub.latStep}) {
            const std::int64_t q = denominatorOf(v);
            if (q == 0) {
                *why = "subgrid " + sub.name + ": an edge or spacing is no fraction of a degree with a "
                       "denominator up to 10^8";
                return 0;
            }
            s = std::lcm(s, q);
            if (s > INT32_MAX) {
                *why = "the least common multiple of the denominators exceeds 2^31";
                return 0;
            }
        }
    }
    return static_cast<std::int32_t>(s);
}

std::int64_t recordLimit(const SourceGrid &g, const ImportOptions &o)
{
    if (o.maxRecords > 0)
        return o.maxRecords;
    const std::int64_t bytes = g.sourceBytes > 0 ? g.sourceBytes : 0;
    const std::int64_t scaled = bytes < INT64_MAX / kRecordsPerSourceByte ? bytes * kRecordsPerSourceByte : INT64_MAX;
    return std::min<std::int64_t>(kAutomaticRecordCeiling, std::max<std::int64_t>(kAutomaticRecordFloor, scaled));
}

Outcome planSource(const SourceGrid &g, const ImportOptions &o, ImportPlan *plan)
{
    if (g.subgrids.empty())
        return Outcome(Status::damaged, "the source holds no subgrid");
    std::string why;
    const std::int32_t natural = naturalSubdivisions(g, &why);
    std::int64_t s = o.subdivisions > 0 ? o.subdivisions : natural;
    if (s == 0)
        return Outcome(Status::tooLarge, why + "; choose S with -S to resample");
    const Extent e = sourceExtent(g);
    const double shift = largestShift(g);
    // Whole degrees of the frame must fit int32, and the margin a count.
    constexpr double kFarthest = 1e6;  // degrees
    if (!(std::fabs(e.west) < kFarthest && std::fabs(e.east) < kFarthest && std::fabs(e.south) < kFarthest &&
          std::fabs(e.north) < kFarthest))
        return Outcome(Status::damaged, "the source's extent lies beyond a million degrees");
    if (!(shift * static_cast<double>(s) < 1e9) && o.marginCells < 0)
        return Outcome(Status::damaged, "the source's shifts are too large for a margin of cells (" +
                                            std::to_string(shift) + " degrees)");

    const std::int64_t limit = recordLimit(g, o);
    Frame f = frameFor(e, s, marginFor(o, shift, s));
    if (const char *problem = tooLarge(f, limit)) {
        // The largest S that fits, as an offer to resample: the frame grows
        // with S, so a search by halves finds it.
        std::int64_t t = 0;
        for (std::int64_t lo = 1, hi = s - 1; lo <= hi;) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (tooLarge(frameFor(e, mid, marginFor(o, shift, mid)), limit)) {
                hi = mid - 1;
            } else {
                t = mid;
                lo = mid + 1;
            }
        }
        std::string text = "S = " + std::to_string(s) + " gives " + std::to_string(f.records) +
                           " records: " + problem + " (" + std::to_string(limit);
        if (o.maxRecords <= 0)
            text += ", the automatic limit for a source of " + std::to_string(g.sourceBytes) + " bytes";
        if (f.records < INT64_MAX && problem == kPastTheLimit)
            text += "; --max-records " + std::to_string(f.records) + " allows it";
        else if (o.maxRecords <= 0)
            text += "; --max-records sets another";
        text += ")";
        if (const std::string why = o.subdivisions <= 0 ? whyNatural(g, s) : ""; !why.empty())
            text += "; " + why;
        if (t > 0)
            text += "; the largest S that fits is " + std::to_string(t) +
                    ", which resamples the source between its nodes (-S " + std::to_string(t) + ")";
        return Outcome(Status::tooLarge, text);
    }

    plan->subdivisions = static_cast<std::int32_t>(s);
    plan->xMin = static_cast<std::int32_t>(f.xMin);
    plan->xMax = static_cast<std::int32_t>(f.xMax);
    plan->yMin = static_cast<std::int32_t>(f.yMin);
    plan->yMax = static_cast<std::int32_t>(f.yMax);
    plan->marginCells = static_cast<std::int32_t>(marginFor(o, shift, s));
    plan->holdCells = o.fill == Fill::taper ? plan->marginCells / 2 : plan->marginCells;
    plan->rowStride = f.stride;
    plan->rows = f.rows;
    plan->recordCount = f.records;
    plan->naturalSubdivisions = natural;
    plan->exactLattice = natural > 0 && s % natural == 0;
    plan->largestShift = shift;
    plan->extent = e;
    return Outcome();
}

}  // namespace dravin::import
