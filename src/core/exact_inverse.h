// Mas to GPS by iteration: the GPS point whose getMas image is the given
// Mas point, where getGPS takes the offset at the Mas point itself.
#ifndef DRAVIN_EXACT_INVERSE_H
#define DRAVIN_EXACT_INVERSE_H

#include "dravin.h"
#include "grid_range.h"
#include "numbers.h"
#include "offset_grid.h"

namespace dravin {

// Its steps, tolerance, resolution and cycle span: numbers.h.

enum class InverseOutcome {
    converged,        // getMas(gps) is within the resolution of mas, or
                      // mas lies in a step of the grid's surface
    outside,          // mas and every point reached lie outside: gps = mas
    preimageOutside,  // the only point found lies outside, where getMas
                      // leaves it unchanged, so none maps to mas
    didNotSettle,     // the residual stayed above the resolution
    notANumber,       // a coordinate is NaN
};

struct ExactInverse {
    GeoPoint gps;    // the best point found, x first
    int steps;       // new points computed: 0 when the input is its own image
    bool converged;  // outcome is converged or outside
    InverseOutcome outcome;
    double residual; // largest |getMas(gps) - mas| on either axis, degrees
};

// A short text for each outcome, for a report.
const char *inverseOutcomeText(InverseOutcome outcome);

// Fixed-point iteration p <- mas - offset(p), starting from p = mas (whose
// first step is getGPS), on the grid's own lookup.  Where p lies outside
// the grid the offset is taken at the nearest point of the accepted range,
// so that a Mas point beyond an edge whose GPS point lies inside is found.
// It stops below the tolerance, at a fixed point or after the most steps,
// and returns the best point inside the grid; a point outside is the
// answer only for a Mas point outside that has no preimage inside.
ExactInverse exactInverse(const OffsetGrid &grid, double masY, double masX);

// The same, with the grid's accepted range (acceptedRange(grid), for a
// loaded grid) worked out once by the caller: finding its ends takes
// longer than the iteration itself.
ExactInverse exactInverse(const OffsetGrid &grid, const GridRange &range, double masY, double masX);

}  // namespace dravin

#endif
