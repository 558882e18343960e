// The grid file's bytes for an import plan.  The loader keeps each sample's
// position as float32 grid units and takes the offset against that stored
// position, so each record carries the position the loader will store plus
// the source's shift there: writing the nominal node plus its shift instead
// would lose up to the float32 rounding of the position (0.3 m at 50
// degrees).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "grid_format.h"
#include "grid_import.h"
#include "grid_tag.h"
#include "surface.h"

namespace dravin::import {
namespace {

constexpr double K = kUnitsPerDegreeF64;

// The float32 degrees whose stored grid units lie nearest the lattice
// point (units, exact in double), and those stored units.
float nearestPosition(double units, float *stored)
{
    const float guess = static_cast<float>(units / K);
    float best = guess;
    float bestUnits = storedGridUnits(guess);
    for (float c : {std::nextafter(guess, -INFINITY), std::nextafter(guess, INFINITY)}) {
        const float u = storedGridUnits(c);
        if (std::fabs(u - units) < std::fabs(bestUnits - units)) {
            best = c;
            bestUnits = u;
        }
    }
    *stored = bestUnits;
    return best;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return q * b < a ? q + 1 : q;
}

// With GPS on the source's target side the grid holds the inverse shift:
// at the target point t, minus the shift at the source point p with
// p + shift(p) = t, found by iteration on the filled surface.
void inverseShift(const SourceGrid &g, const FillReach &reach, double lon, double lat, double *dLon, double *dLat)
{
    double px = lon, py = lat, sx = 0.0, sy = 0.0;
    for (int step = 0; step < 50; ++step) {
        filledShift(g, reach, px, py, px, py, &sx, &sy);
        const double nx = lon - sx, ny = lat - sy;
        const bool settled = nx == px && ny == py;
        px = nx;
        py = ny;
        if (settled)
            break;
    }
    *dLon = -sx;
    *dLat = -sy;
}

// The tag's extent on the GPS side: the source extent, or with GPS on the
// target side the box around the images of its edge nodes.
void gpsExtent(const SourceGrid &g, GpsSide gps, GridTag *tag)
{
    const Extent e = sourceExtent(g);
    tag->west = e.west;
    tag->south = e.south;
    tag->east = e.east;
    tag->north = e.north;
    if (gps == GpsSide::source)
        return;
    tag->west = tag->south = INFINITY;
    tag->east = tag->north = -INFINITY;
    for (const Subgrid &s : g.subgrids) {
        if (s.parent >= 0)
            continue;
        for (std::int32_t r = 0; r < s.rows; ++r)
            for (std::int32_t c = 0; c < s.columns; ++c) {
                if (r != 0 && r != s.rows - 1 && c != 0 && c != s.columns - 1)
                    continue;
                const std::size_t i = static_cast<std::size_t>(r) * s.columns + c;
                const double x = s.west + c * s.lonStep + s.lonShift[i] * s.unitDegrees;
                const double y = s.south + r * s.latStep + s.latShift[i] * s.unitDegrees;
                tag->west = std::fmin(tag->west, x);
                tag->east = std::fmax(tag->east, x);
                tag->south = std::fmin(tag->south, y);
                tag->north = std::fmax(tag->north, y);
            }
    }
}

}  // namespace

void nameSystems(const SourceGrid &g, GpsSide gps, GridTag *tag)
{
    tag->gpsIsSourceTarget = gps == GpsSide::target;
    setTagName(tag->sourceName, g.sourceName.c_str());
    setTagName(tag->targetName, g.targetName.c_str());
    tag->sourceEpsg = g.sourceEpsg;
    tag->targetEpsg = g.targetEpsg;
}

GridRecords::GridRecords(const SourceGrid &g, const ImportOptions &o, const ImportPlan &p)
    : grid_(g), options_(o), plan_(p), size_(kHeaderSize + p.recordCount * kRecordSize)
{
    pending_.resize(kHeaderSize);
    encodeGridHeader(GridHeader{p.subdivisions, p.recordCount, p.xMin, p.xMax, p.yMin, p.yMax}, pending_.data());
    GridTag tag;
    gpsExtent(g, o.gps, &tag);
    // PROJ takes a point up to a hundred-thousandth of the two spacings
    // beyond a subgrid's edge as on it (as sourceShift does).
    tag.edgeTolerance = 0.0;
    for (const Subgrid &sub : g.subgrids)
        if (sub.parent < 0)
            tag.edgeTolerance = std::fmax(tag.edgeTolerance, (sub.lonStep + sub.latStep) * 1e-5);
    nameSystems(g, o.gps, &tag);
    encodeGridTag(tag, pending_.data());

    const double s = p.subdivisions;
    const std::int64_t x0 = std::int64_t{p.xMin} * p.subdivisions, y0 = std::int64_t{p.yMin} * p.subdivisions;
    // The x positions are the same in every row.  The lookup moves to the
    // next column at the first whole grid unit of the lattice line, and
    // takes the widths from the whole units of the first row's positions:
    // a column stored at that unit, where float32 holds it (below 16.7
    // degrees), lines the cells up with the columns, so that where 10^6 / S
    // is no whole number the surface does not step across the column.
    xs_.resize(static_cast<std::size_t>(p.rowStride));
    xUnits_.resize(xs_.size());
    for (std::int64_t c = 0; c < p.rowStride; ++c)
        xs_[c] = nearestPosition(static_cast<double>(ceilDiv((x0 + c) * 1000000, p.subdivisions)), &xUnits_[c]);
    ys_.resize(static_cast<std::size_t>(p.rows) + 1);
    yUnits_.resize(ys_.size());
    for (std::int64_t row = 0; row <= p.rows; ++row)
        ys_[row] = nearestPosition(static_cast<double>(y0 + row) * K / s, &yUnits_[row]);
}

void GridRecords::makeRow()
{
    const ImportPlan &p = plan_;
    const double s = p.subdivisions;
    const FillReach reach = {options_.fill, p.holdCells / s, (p.marginCells - p.holdCells) / s};
    const std::int64_t x0 = std::int64_t{p.xMin} * p.subdivisions, y0 = std::int64_t{p.yMin} * p.subdivisions;
    const std::int64_t row = nextRow_++;
    // The last row holds one record only, the one after the extra row.
    const std::int64_t columns = row < p.rows ? p.rowStride : 1;
    pending_.resize(static_cast<std::size_t>(columns) * kRecordSize);
    pendingAt_ = 0;
    unsigned char *r = pending_.data();
    const double lat = yUnits_[row] / K, anchorLat = (static_cast<double>(y0 + row) + 0.5) / s;
    for (std::int64_t c = 0; c < columns; ++c) {
        // The sample's value is that of the source cell holding the grid
        // cell it is the lower corner of, carried on to its stored
        // position where that lies a little outside the cell.
        const double lon = xUnits_[c] / K, anchorLon = (static_cast<double>(x0 + c) + 0.5) / s;
        double dx, dy;
        if (options_.gps == GpsSide::source)
            filledShift(grid_, reach, anchorLon, anchorLat, lon, lat, &dx, &dy);
        else
            inverseShift(grid_, reach, lon, lat, &dx, &dy);
        encodeGridRecord(xs_[c], ys_[row], (xUnits_[c] + dx * K) / K, (yUnits_[row] + dy * K) / K, r);
        r += kRecordSize;
    }
}

std::size_t GridRecords::read(unsigned char *out, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        if (pendingAt_ == pending_.size()) {
            if (nextRow_ > plan_.rows)
                break;
            makeRow();
        }
        const std::size_t take = std::min(n - done, pending_.size() - pendingAt_);
        std::memcpy(out + done, pending_.data() + pendingAt_, take);
        pendingAt_ += take;
        done += take;
    }
    return done;
}

std::vector<unsigned char> gridFileBytes(const SourceGrid &g, const ImportOptions &o, const ImportPlan &p)
{
    GridRecords records(g, o, p);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(records.size()));
    records.read(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace dravin::import
