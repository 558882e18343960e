// Mas to GPS by iteration: the GPS point whose getMas image is the given
// Mas point, where getGPS takes the offset at the Mas point itself.
#ifndef DRAVIN_EXACT_INVERSE_H
#define DRAVIN_EXACT_INVERSE_H

#include "dravin.h"
#include "offset_grid.h"

namespace dravin {

// Steps the iteration takes at most, and the residual it stops below.
constexpr int kExactInverseMaxSteps = 10;
constexpr double kExactInverseTolerance = 1e-12;  // degrees, on each axis

struct ExactInverse {
    GeoPoint gps;    // the last point reached, x first
    int steps;       // new points computed: 0 when the input is its own image
    bool converged;  // |getMas(gps) - mas| < tolerance on both axes
};

// Fixed-point iteration p <- mas - offset(p), starting from p = mas (whose
// first step is getGPS), on the grid's own conversion: stops as soon as
// getMas(p) lies within the tolerance of mas on both axes, or after the
// most steps.  A point whose iteration leaves the grid and comes back, or
// whose offset changes too fast, does not converge.
ExactInverse exactInverse(const OffsetGrid &grid, double masY, double masX);

}  // namespace dravin

#endif
