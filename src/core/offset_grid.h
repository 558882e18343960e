// The loaded offset grid: header values, the table of subdivision starts and
// the two sample arrays, all in grid units (millionths of a degree).
#ifndef DRAVIN_OFFSET_GRID_H
#define DRAVIN_OFFSET_GRID_H

#include <cstddef>
#include <cstdint>

#include "dravin.h"

namespace dravin {

// Grid units per degree, as an exact integer and as the double the
// floating-point arithmetic uses.
constexpr std::int64_t kUnitsPerDegree = 1000000;
constexpr double kUnitsPerDegreeF64 = 1000000.0;

// A sample's stored position, grid units: the file's float32 degrees times
// K, rounded to float32 as the file's reader gives it, and read back only
// as doubles (exactly).  Eight bytes, so that a record takes 24 in memory.
struct StoredPosition {
    float x, y;
};

// One line of the lattice, a column or a row, for the grid API's kernels:
// its samples' stored position on that axis (grid units, widened exactly
// from the float) and the width of its cells.
struct LinePlace {
    double position;
    double width;
};

// A plain record so that a zero-initialised instance is the empty grid and
// needs no constructor: every number zero, no arrays.
struct OffsetGrid {
    std::int32_t subdivisions;      // S: subdivisions per degree on each axis
    std::int64_t recordCount;       // entries of positions and offsets
    std::int32_t xMin, xMax;        // whole-degree bounds of the column axis
    std::int32_t yMin, yMax;        // whole-degree bounds of the row axis
    std::int32_t rowStride;         // samples per row: (xMax - xMin) * S
    float *subdivisionStarts;       // S starts inside a degree, both axes
    StoredPosition *positions;      // each sample's stored position
    GeoPoint *offsets;              // shifted position minus position

    // Worked out once by the loader from the fields above, so that a lookup
    // repeats none of it (buildLookup, lookup_builder.h).  Pairs hold x
    // then y.  Zero in the empty grid, which then accepts no point.
    double rangeLow[2];             // a coordinate v is inside when v >= low
    double rangeHigh[2];            // and v + 1 <= high
    double lowUnits[2];             // xMin and yMin in grid units, exactly
    double *cellWidths;             // S widths in grid units, in the
                                    // allocation of subdivisionStarts
    bool xLowNonNegative;           // xMin >= 0
    bool yLowNonNegative;           // yMin >= 0
    bool cornersPresent;            // every corner a lookup reads is a record
    // Each column's and each row's place, in the same allocation: the
    // width of cell line c is cellWidths[c % S], and where lattice holds
    // every record's position is its column's x and its row's y, so that
    // a lookup reads neither from the records.
    LinePlace *columnPlaces;        // rowStride columns
    LinePlace *rowPlaces;           // (yMax - yMin) * S rows
    bool lattice;
};

// Allocates the three arrays at their final sizes for the grid's
// subdivisions, bounds, rowStride and recordCount: the table of subdivision
// starts with room for the widths and the lines' places (cellWidths,
// columnPlaces and rowPlaces point there), the positions and the offsets.
// False when any is refused; the caller releases the grid either way.
bool allocateGridArrays(OffsetGrid *grid);

// Releases the grid's arrays and leaves it empty.
void releaseGrid(OffsetGrid *grid);

}  // namespace dravin

#endif
