// What part of a loaded grid an export to another format covers, and the
// names it carries: an imported grid's defined area (the source's extent,
// without the filled margins) and its two systems; otherwise the accepted
// range.
#ifndef DRAVIN_FORMATS_EXPORT_WINDOW_H
#define DRAVIN_FORMATS_EXPORT_WINDOW_H

#include <string>

#include "grid_tag.h"
#include "outcome.h"
#include "offset_grid.h"

namespace dravin {

// Nodes of the grid's nominal lattice (lower bounds plus whole multiples of
// 1/S degree), counted from the lower bounds.
struct ExportWindow {
    long long firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    bool definedArea = false;     // the window is the tag's extent
    std::string gps, mas;         // the systems' names; empty when not named
    int gpsEpsg = 0, masEpsg = 0; // their EPSG codes, 0 where unknown
};

// The rows and columns the lookup reads: every column of a row, the rows
// the bounds declare, and the row past the last where the grid carries it.
// Zero rows for an empty grid.
ExportWindow latticeWindow(const OffsetGrid &grid);

// The window a writer covers: asked, or with zero rows the whole lattice.
// Fails for an empty grid or a window outside the lattice (badArgument).
Outcome windowToWrite(const OffsetGrid &grid, const ExportWindow &asked, ExportWindow *window);

// The nodes that span the accepted range (GridRange, grid_range.h): what
// the lookup converts, without the row past the last, which only serves
// the upper corners on the last accepted latitude.
ExportWindow acceptedWindow(const OffsetGrid &grid);

// The window an export covers: the lattice nodes that span the defined
// area of a grid whose header carries the tag (tag, read from the header's
// bytes as the loader gave them), else acceptedWindow(grid) (tag null).
ExportWindow exportWindow(const OffsetGrid &grid, const GridTag *tag);

// The longitude and latitude of the window's node (column, row), degrees,
// counted from the window's first.
double windowLongitude(const OffsetGrid &grid, const ExportWindow &w, long long column);
double windowLatitude(const OffsetGrid &grid, const ExportWindow &w, long long row);

// The offset {x, y}, degrees, an export holds at the window's node
// (column, row), counted from the window's first.  Inside a cell the
// lookup's surface is the bilinear patch of the four records, placed at the
// lower corner's stored position; where float32 holds that position only
// rounded (latitudes above 16.7 degrees, or longitudes, where 1/S degree is
// no whole number of grid units), the patch sits a little off the nominal
// lattice, each cell by its own amount.  The node takes the mean of the
// patches of the window's cells around it, each at the nominal node, so
// that bilinear interpolation on the nominal lattice follows the lookup
// across each node line rather than one side of it.
GeoPoint exportedOffset(const OffsetGrid &grid, const ExportWindow &w, long long column, long long row);

}  // namespace dravin

#endif
