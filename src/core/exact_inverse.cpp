#include "exact_inverse.h"

#include <cmath>

#include "interpolation.h"

namespace dravin {

ExactInverse exactInverse(const OffsetGrid &grid, double masY, double masX)
{
    GeoPoint p = {masX, masY};
    for (int step = 0;; ++step) {
        // getMas(p), formed as the export forms it.
        const GeoPoint d = interpolateOffset(grid, p.y, p.x);
        const double imageX = p.x + d.x;
        const double imageY = p.y + d.y;
        if (std::fabs(imageX - masX) < kExactInverseTolerance &&
            std::fabs(imageY - masY) < kExactInverseTolerance)
            return ExactInverse{p, step, true};
        if (step == kExactInverseMaxSteps || std::isnan(imageX) || std::isnan(imageY))
            return ExactInverse{p, step, false};
        p = GeoPoint{masX - d.x, masY - d.y};
    }
}

}  // namespace dravin
