// Where a grid's answers hold: the one rule every layer above the three
// exports keeps (the grid API, the tool, the bindings).  A grid made by
// `dravin import` carries its source's extent in its header (grid_tag.h);
// between that extent and the frame the grid holds only filled margins, so
// a point there is outside, as a point beyond the frame is.  A grid without
// the tag is defined over its whole accepted range.
//
// Outside, a point passes through unchanged, bit for bit (a negative zero
// keeps its sign).  Longitudes wrap: where the frame reaches past the
// antimeridian, a longitude 360 degrees from one inside stands for it, as
// PROJ reads -180 on a grid that ends at 180.
#ifndef DRAVIN_DEFINED_AREA_H
#define DRAVIN_DEFINED_AREA_H

#include "dravin.h"
#include "exact_inverse.h"
#include "grid_range.h"
#include "grid_tag.h"
#include "numbers.h"
#include "offset_grid.h"

namespace dravin {

// The least tolerance of an edge, kEdgeTolerance: numbers.h.

struct DefinedArea {
    const OffsetGrid *grid;
    bool tagged;                       // an imported grid's source extent
    double west, south, east, north;   // the area, degrees, edges included
    double tolerance;                  // how far beyond an edge still counts
    GridRange range;                   // the grid's accepted range
};

// The area of a loaded grid, from the tag its header carries (tag null:
// none, the whole accepted range).
DefinedArea definedArea(const OffsetGrid &grid, const GridTag *tag);

// True when the GPS point (x, y) lies in the area as given, no wrapping:
// in the accepted range and, for a tagged grid, in the extent.  Inline: the
// grid API asks it of every point of an array.
inline bool inDefinedArea(const DefinedArea &a, double y, double x)
{
    if (!insideGrid(*a.grid, y, x))
        return false;
    return !a.tagged || (x >= a.west - a.tolerance && x <= a.east + a.tolerance && y >= a.south - a.tolerance &&
                         y <= a.north + a.tolerance);
}

// What happened to one point.
enum class PointOutcome {
    converted,     // the offset applied
    outside,       // passed through unchanged: outside the area, or NaN
    notConverged,  // the exact inverse found no point: the last one reached
};

struct AreaPoint {
    GeoPoint point;
    PointOutcome outcome;
    InverseOutcome inverse;  // for the exact inverse: why it did not converge
};

// A point passed through unchanged, bit for bit.
inline AreaPoint passedThrough(double y, double x)
{
    return AreaPoint{GeoPoint{x, y}, PointOutcome::outside, InverseOutcome::outside};
}

// A point converted at its longitude moved by shift (0 or 360 degrees
// either way), moved back.
inline AreaPoint convertedBack(GeoPoint p, double shift)
{
    if (shift != 0.0)
        p.x -= shift;
    return AreaPoint{p, PointOutcome::converted, InverseOutcome::converged};
}

// GPS to Mas: getMas's bits inside the area (at the wrapped longitude,
// then moved back by the same 360 degrees).
AreaPoint toMasInArea(const DefinedArea &area, double y, double x);

// Mas to GPS by one lookup: getGPS's bits where the Mas point is on the
// grid and the GPS point found lies in the area.
AreaPoint toGpsInArea(const DefinedArea &area, double y, double x);

// Mas to GPS by iteration (exact_inverse.h): converted where the GPS point
// found lies in the area; outside where no point of the area maps to the
// Mas point.
AreaPoint toGpsExactInArea(const DefinedArea &area, double y, double x);

// The longitude shifts worth trying for x: 0 first, then +360 or -360
// where the grid's frame (with a degree to spare for offsets) reaches
// there.  Returns their number, 1 to 3.
int wrapShifts(const DefinedArea &area, double x, double shifts[3]);

}  // namespace dravin

#endif
