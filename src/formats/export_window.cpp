/*
 * Chooses the lattice nodes an export covers and computes each node's place and offset.
 * latticeWindow gives the complete rows; exportWindow narrows them to the tagged area or, without
 * a tag, to the accepted range. windowToWrite checks a requested window against the same lattice.
 * The coordinate and offset functions count columns and rows from the window's first node, so that
 * window must lie inside the lattice.
 */
#include "export_window.h"

#include <cmath>

#include "grid_range.h"
#include "grid_tag.h"

namespace dravin {

ExportWindow latticeWindow(const OffsetGrid &g)
{
    ExportWindow w;
    if (g.positions == nullptr || g.rowStride <= 0)
        return w;
    const long long declared = (static_cast<long long>(g.yMax) - g.yMin) * g.subdivisions;
    const long long complete = g.recordCount / g.rowStride;
    // Integer division has dropped a partial last row, and at most one row past the declared ones
    // is kept: yMin 50, yMax 52 and 10 subdivisions declare 20, so 25 complete rows give 21.
    w.rows = complete > declared ? declared + 1 : complete;
    w.columns = g.rowStride;
    return w;
}

ExportWindow acceptedWindow(const OffsetGrid &g)
{
    ExportWindow w = latticeWindow(g);
    if (w.rows == 0)
        return w;
    // The last node at or below the last accepted coordinate, within a
    // millionth of a cell.
    const GridRange r = acceptedRange(g);
    const double s = g.subdivisions;
    const long long lastColumn = static_cast<long long>(std::floor((r.xLast - g.xMin) * s + 1e-6));
    const long long lastRow = static_cast<long long>(std::floor((r.yLast - g.yMin) * s + 1e-6));
    if (lastColumn + 1 < w.columns)
        w.columns = lastColumn + 1;
    if (lastRow + 1 < w.rows)
        w.rows = lastRow + 1;
    return w;
}

ExportWindow exportWindow(const OffsetGrid &g, const GridTag *area)
{
    ExportWindow w = latticeWindow(g);
    if (w.rows == 0 || area == nullptr)
        return acceptedWindow(g);
    const GridTag &tag = *area;
    w.gps = gpsSystem(tag);
    w.mas = masSystem(tag);
    w.gpsEpsg = gpsEpsg(tag);
    w.masEpsg = masEpsg(tag);
    const double s = g.subdivisions;
    // Lattice lines within a millionth of a cell of an edge count as on it.
    const long long c0 = static_cast<long long>(std::floor((tag.west - g.xMin) * s + 1e-6));
    const long long c1 = static_cast<long long>(std::ceil((tag.east - g.xMin) * s - 1e-6));
    const long long r0 = static_cast<long long>(std::floor((tag.south - g.yMin) * s + 1e-6));
    const long long r1 = static_cast<long long>(std::ceil((tag.north - g.yMin) * s - 1e-6));
    // The edges were widened outward to whole cells: from xMin 0 at 10 subdivisions, west 1.23 and
    // east 2.57 give columns 12 to 26, 15 in all. An area reaching outside the lattice is not
    // applied; the window stays the whole lattice, with the names set.
    if (c0 >= 0 && r0 >= 0 && c1 < w.columns && r1 < w.rows && c1 > c0 && r1 > r0) {
        w.firstColumn = c0;
        w.columns = c1 - c0 + 1;
        w.firstRow = r0;
        w.rows = r1 - r0 + 1;
        w.definedArea = true;
    }
    return w;
}

double windowLongitude(const OffsetGrid &g, const ExportWindow &w, long long column)
{
    return g.xMin + static_cast<double>(w.firstColumn + column) / g.subdivisions;
}

double windowLatitude(const OffsetGrid &g, const ExportWindow &w, long long row)
{
    return g.yMin + static_cast<double>(w.firstRow + row) / g.subdivisions;
}

// Averages the node's interpolated offset over the cells that meet there, up to four, fewer at the
// window's edges.
GeoPoint exportedOffset(const OffsetGrid &g, const ExportWindow &w, long long column, long long row)
{
    const double k = kUnitsPerDegreeF64;
    const long long c = w.firstColumn + column, r = w.firstRow + row;
    const double x = windowLongitude(g, w, column) * k, y = windowLatitude(g, w, row) * k;
    double sumX = 0, sumY = 0;
    int cells = 0;
    for (long long cr = r - 1; cr <= r; ++cr)
        for (long long cc = c - 1; cc <= c; ++cc) {
            // The window's cells only: beyond it lie margins, which the
            // export leaves out.
            if (cc < w.firstColumn || cr < w.firstRow || cc + 1 >= w.firstColumn + w.columns ||
                cr + 1 >= w.firstRow + w.rows)
                continue;
            const long long i00 = cr * g.rowStride + cc, i10 = i00 + g.rowStride;
            if (i10 + 1 >= g.recordCount)
                continue;
            // u and v run from 0 to k across a cell, so the four weights sum to k * k; the third k
            // in the divisor turns grid units into degrees.
            const double u = (x - g.positions[i00].x) * k / g.cellWidths[cc % g.subdivisions];
            const double v = (y - g.positions[i00].y) * k / g.cellWidths[cr % g.subdivisions];
            const double w00 = (k - u) * (k - v), w10 = (k - u) * v, w01 = (k - v) * u, w11 = u * v;
            const GeoPoint *o = g.offsets;
            sumX += (w00 * o[i00].x + w10 * o[i10].x + w01 * o[i00 + 1].x + w11 * o[i10 + 1].x) / (k * k * k);
            sumY += (w00 * o[i00].y + w10 * o[i10].y + w01 * o[i00 + 1].y + w11 * o[i10 + 1].y) / (k * k * k);
            ++cells;
        }
    // With no usable cell around the node, its own stored offset serves.
    if (cells == 0) {
        const GeoPoint &o = g.offsets[r * g.rowStride + c];
        return GeoPoint{o.x / k, o.y / k};
    }
    return GeoPoint{sumX / cells, sumY / cells};
}

Outcome windowToWrite(const OffsetGrid &g, const ExportWindow &asked, ExportWindow *window)
{
    const ExportWindow all = latticeWindow(g);
    if (all.rows == 0)
        return Outcome(Status::badArgument, "no grid to write");
    *window = all;
    // Zero rows asks for the whole lattice; otherwise two rows and two columns are the least that
    // enclose a cell.
    if (asked.rows > 0) {
        if (asked.firstRow < 0 || asked.firstColumn < 0 || asked.columns < 2 || asked.rows < 2 ||
            asked.firstRow + asked.rows > all.rows || asked.firstColumn + asked.columns > all.columns)
            return Outcome(Status::badArgument, "the window lies outside the grid's lattice");
        *window = asked;
    }
    return Outcome();
}

}  // namespace dravin
