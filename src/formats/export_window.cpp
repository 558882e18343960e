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
    const double s = g.subdivisions;
    // Lattice lines within a millionth of a cell of an edge count as on it.
    const long long c0 = static_cast<long long>(std::floor((tag.west - g.xMin) * s + 1e-6));
    const long long c1 = static_cast<long long>(std::ceil((tag.east - g.xMin) * s - 1e-6));
    const long long r0 = static_cast<long long>(std::floor((tag.south - g.yMin) * s + 1e-6));
    const long long r1 = static_cast<long long>(std::ceil((tag.north - g.yMin) * s - 1e-6));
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

}  // namespace dravin
