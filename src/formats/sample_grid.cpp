/*
 * Turns an unordered list of samples into the finished bytes of a grid file. buildSampleGrid snaps
 * every sample to integer lattice coordinates, layOut derives the bounds and an index for each,
 * and checkCoverage sorts by index and insists on an unbroken run from 0. Only then are the header
 * and records encoded. The order matters: indices need the bounds, and the encoding loop relies on
 * the sorting done by the coverage check. Past the snapping, positions are compared as integers,
 * so rounding cannot split or merge rows.
 */
#include "sample_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace dravin {
namespace {

// Sorting moves these small entries, not the samples. The pointer refers into the vector
// buildSampleGrid holds, which must not be resized while they are in use.
struct Placed {
    std::int64_t index;  // place in the file's order
    std::int64_t ix, iy; // lattice coordinates: degrees times S
    const GridSample *sample;
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // Division truncates towards zero, so a negative quotient with a remainder is lowered by one:
    // -7 by 3 gives -2, then -3, while -6 by 3 stays -2. b must be positive.
    std::int64_t q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}

std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *pattern, ...)
{
    char text[256];
    va_list args;
    va_start(args, pattern);
    // Text beyond 255 characters is cut, and the result is still terminated.
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

struct Layout {
    GridHeader header;
    // Samples in a full row, which is also the index distance between neighbouring rows.
    std::int64_t stride;
    bool extraRow;
};

// Infers the bounds and whether the extra row is there, and gives every
// sample its index.  Returns null, or why no grid can be made.
const char *layOut(std::int64_t s, std::vector<Placed> *placed, Layout *layout)
{
    // These starting values survive if there are no samples, so the caller refuses an empty list
    // first.
    std::int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (const Placed &p : *placed) {
        minX = std::min(minX, p.ix);
        maxX = std::max(maxX, p.ix);
        minY = std::min(minY, p.iy);
        maxY = std::max(maxY, p.iy);
    }
    // With S = 10 and ix from 500 to 519, xMin is 50, xMax is 52 and the stride is 20: the column
    // at xMax itself is not stored.
    const std::int64_t xMin = floorDiv(minX, s), xMax = floorDiv(maxX, s) + 1;
    const std::int64_t yMin = floorDiv(minY, s);
    const std::int64_t stride = (xMax - xMin) * s;

    // The extra row shows as a top row holding one sample, at the first
    // column, one lattice step above a whole degree.  With a single column
    // every row looks like that; its rows are then all taken as full rows.
    std::int64_t topCount = 0, topColumn = 0;
    // topColumn keeps the last sample met in the top row, so it means something only when topCount
    // is 1.
    for (const Placed &p : *placed) {
        if (p.iy == maxY) {
            ++topCount;
            topColumn = p.ix;
        }
    }
    // Take S = 10 with full rows 500 to 509, the extra row at 510 and the lone sample at 511. maxY
    // - 1 is then a multiple of S, and maxY - 2 = 509 is the highest full row, giving yMax = 51
    // rather than 52. The test against minY makes sure such a row can exist.
    const bool extra = stride > 1 && topCount == 1 && topColumn == xMin * s && maxY - 2 >= minY &&
                       floorDiv(maxY - 1, s) * s == maxY - 1;
    const std::int64_t yMax = floorDiv(extra ? maxY - 2 : maxY, s) + 1;
    // Must come before the casts below, which would otherwise change the values.
    if (xMin < INT32_MIN || xMax > INT32_MAX || yMin < INT32_MIN || yMax > INT32_MAX)
        return "bounds outside the 32-bit range of whole degrees";
    const GridShape shape = gridShape(s, static_cast<std::int32_t>(xMin), static_cast<std::int32_t>(xMax),
                                      static_cast<std::int32_t>(yMin), static_cast<std::int32_t>(yMax));
    if (!shape.fitsIndices)
        return "grid too large for 32-bit sample indices";
    const std::int64_t count = extra ? samplesWithCorners(shape) : samplesDeclared(shape);

    layout->header = GridHeader{static_cast<std::int32_t>(s), count, static_cast<std::int32_t>(xMin),
                                static_cast<std::int32_t>(xMax), static_cast<std::int32_t>(yMin),
                                static_cast<std::int32_t>(yMax)};
    layout->stride = stride;
    layout->extraRow = extra;
    // Row by row from yMin upwards, each from xMin. The lone sample needs no special case: one row
    // above the extra row at column 0, it gets the index right after that row's last.
    for (Placed &p : *placed)
        p.index = (p.iy - yMin * s) * stride + (p.ix - xMin * s);
    return nullptr;
}

// Sorts the samples into the file's order and names the first missing or
// duplicate sample.
bool checkCoverage(const Layout &layout, std::vector<Placed> *placed, SampleGridFault *fault)
{
    // Equal indices are ordered by line, so the duplicate message can name the earlier line as the
    // first.
    std::sort(placed->begin(), placed->end(), [](const Placed &a, const Placed &b) {
        return a.index != b.index ? a.index < b.index : a.sample->line < b.sample->line;
    });
    const std::int64_t s = layout.header.subdivisions;
    std::int64_t expected = 0;
    // expected counts the unbroken run so far. An index below it can only repeat the previous
    // entry's, so i - 1 exists whenever the duplicate branch is taken.
    for (std::size_t i = 0; i < placed->size(); ++i) {
        const GridSample &p = *(*placed)[i].sample;
        if ((*placed)[i].index < expected) {
            *fault = {p.line, format("duplicate sample x=%.17g y=%.17g (first on line %llu)", p.x, p.y,
                                     static_cast<unsigned long long>((*placed)[i - 1].sample->line))};
            return false;
        }
        if ((*placed)[i].index > expected)
            break;
        ++expected;
    }
    if (expected < layout.header.recordCount) {
        // Turns the index back into a position: with stride 20 and S = 10, index 25 is row 1,
        // column 5, so xMin + 0.5 and yMin + 0.1.
        const std::int64_t row = expected / layout.stride, col = expected % layout.stride;
        const double x = layout.header.xMin + static_cast<double>(col) / static_cast<double>(s);
        const double y = layout.header.yMin + static_cast<double>(row) / static_cast<double>(s);
        *fault = {0, format("missing sample x=%.17g y=%.17g (record %lld of grid x %d..%d, y %d..%d)", x, y,
                            static_cast<long long>(expected), layout.header.xMin, layout.header.xMax,
                            layout.header.yMin, layout.header.yMax)};
        return false;
    }
    return true;
}

}  // namespace

bool latticeIndex(double v, std::int64_t s, std::int64_t *index)
{
    // Written as a negated comparison so that NaN is refused too. The limit also bounds the
    // product before it becomes an integer.
    if (!(std::fabs(v) <= 1e6))
        return false;
    const double k = std::nearbyint(v * static_cast<double>(s));
    const float nominal = static_cast<float>(k / static_cast<double>(s));
    const float stored = static_cast<float>(v);
    if (stored != nominal && stored != std::nextafter(nominal, INFINITY) &&
        stored != std::nextafter(nominal, -INFINITY))
        return false;
    *index = static_cast<std::int64_t>(k);
    return true;
}

bool buildSampleGrid(std::int64_t s, std::vector<GridSample> samples, SampleGrid *grid, SampleGridFault *fault)
{
    if (samples.empty()) {
        *fault = {0, "no samples"};
        return false;
    }
    // Sized once, with one entry for each sample in the order given.
    std::vector<Placed> placed(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        Placed &p = placed[i];
        p.sample = &samples[i];
        if (!latticeIndex(samples[i].x, s, &p.ix) || !latticeIndex(samples[i].y, s, &p.iy)) {
            *fault = {samples[i].line, format("sample not on the 1/%lld-degree lattice", static_cast<long long>(s))};
            return false;
        }
    }
    Layout layout;
    if (const char *why = layOut(s, &placed, &layout)) {
        *fault = {0, why};
        return false;
    }
    if (!checkCoverage(layout, &placed, fault))
        return false;

    // *grid is first touched here, so a failed build leaves it as it was.
    grid->header = layout.header;
    grid->extraRow = layout.extraRow;
    // With no gap and no duplicate left, the number of samples is the number of records.
    grid->bytes.assign(kHeaderSize + placed.size() * kRecordSize, 0);
    encodeGridHeader(layout.header, grid->bytes.data());
    unsigned char *r = grid->bytes.data() + kHeaderSize;
    // The position written is the sample's own, rounded to float32, not the nominal lattice
    // position.
    for (const Placed &p : placed) {
        const GridSample &q = *p.sample;
        encodeGridRecord(static_cast<float>(q.x), static_cast<float>(q.y), q.shiftedX, q.shiftedY, r);
        r += kRecordSize;
    }
    return true;
}

}  // namespace dravin
