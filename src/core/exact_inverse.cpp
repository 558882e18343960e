/*
 * Inverts the offset by fixed-point iteration: starting from the Mas point, each step subtracts
 * the offset found at the current point from the Mas point. The point inside the grid with the
 * smallest residual is remembered, since the last one reached need not be the best. Once the loop
 * ends, the checks below it sort the result, and their order matters.
 */
#include "exact_inverse.h"

#include <cmath>

#include "grid_range.h"
#include "interpolation.h"

namespace dravin {
namespace {

double clamp(double v, double low, double high)
{
    return v < low ? low : v > high ? high : v;
}

// Two points close together whose images lie on either side of the Mas
// point (or on it) on each axis.
bool straddles(GeoPoint a, GeoPoint imageA, GeoPoint b, GeoPoint imageB, double masX, double masY)
{
    // A product at or below zero means the images lie on opposite sides or one is on the point:
    // for 10, images 9.9999 and 10.0002 give a negative product.
    return std::fabs(a.x - b.x) <= kExactInverseCycleSpan && std::fabs(a.y - b.y) <= kExactInverseCycleSpan &&
           (imageA.x - masX) * (imageB.x - masX) <= 0 && (imageA.y - masY) * (imageB.y - masY) <= 0;
}

}  // namespace

const char *inverseOutcomeText(InverseOutcome outcome)
{
    switch (outcome) {
    case InverseOutcome::converged:
        return "converged";
    case InverseOutcome::outside:
        return "outside the grid";
    case InverseOutcome::preimageOutside:
        return "exact inverse did not converge: the point it leads to lies outside the grid";
    case InverseOutcome::didNotSettle:
        return "exact inverse did not converge: the residual stays above " DRAVIN_NUMBER_TEXT(
            DRAVIN_EXACT_INVERSE_RESOLUTION) " degrees, off any step of the grid";
    case InverseOutcome::notANumber:
        return "exact inverse did not converge: not a number";
    }
    return "exact inverse did not converge";
}

ExactInverse exactInverse(const OffsetGrid &grid, double masY, double masX)
{
    if (std::isnan(masX) || std::isnan(masY))
        return ExactInverse{{masX, masY}, 0, false, InverseOutcome::notANumber, NAN};
    const GridRange range = grid.positions != nullptr ? acceptedRange(grid) : GridRange{0, 0, 0, 0};
    return exactInverse(grid, range, masY, masX);
}

ExactInverse exactInverse(const OffsetGrid &grid, const GridRange &range, double masY, double masX)
{
    if (std::isnan(masX) || std::isnan(masY))
        return ExactInverse{{masX, masY}, 0, false, InverseOutcome::notANumber, NAN};
    const bool loaded = grid.positions != nullptr;

    GeoPoint p = {masX, masY};
    GeoPoint best = p;
    // Infinite, so the first point inside becomes the best; it stays infinite if none is reached.
    double bestResidual = INFINITY;
    int bestStep = 0;
    bool reachedInside = false;
    // The last two points inside and their images, to tell a cycle across
    // a step of the surface.
    GeoPoint last[2] = {}, lastImage[2] = {};
    int insideSteps = 0;
    for (int step = 0;; ++step) {
        const bool inside = insideGrid(grid, p.y, p.x);
        GeoPoint d = {0.0, 0.0};
        if (inside) {
            d = interpolateOffset(grid, p.y, p.x);
            // getMas(p), formed as the export forms it.
            const double residual = std::fmax(std::fabs(p.x + d.x - masX), std::fabs(p.y + d.y - masY));
            if (std::isnan(residual))
                return ExactInverse{p, step, false, InverseOutcome::notANumber, NAN};
            reachedInside = true;
            last[0] = last[1];
            lastImage[0] = lastImage[1];
            last[1] = p;
            lastImage[1] = GeoPoint{p.x + d.x, p.y + d.y};
            ++insideSteps;
            if (residual < bestResidual) {
                best = p;
                bestResidual = residual;
                bestStep = step;
            }
            if (residual < kExactInverseTolerance)
                break;
        } else if (loaded) {
            // Beyond the range the nearest edge's offset steers the search, so it can come back
            // inside. Such points don't count towards the best. With no grid loaded d stays zero,
            // and the loop stops at its first point.
            d = interpolateOffset(grid, clamp(p.y, range.yFirst, range.yLast), clamp(p.x, range.xFirst, range.xLast));
        }
        if (step == kExactInverseMaxSteps)
            break;
        // With Mas x = 10 and an offset of 0.5 there, the next x is 9.5; if the offset at 9.5 is
        // 0.48, the one after is 9.52.
        const GeoPoint next = {masX - d.x, masY - d.y};
        if (next.x == p.x && next.y == p.y)
            break;  // a fixed point: nothing more to gain
        p = next;
    }

    if (reachedInside && bestResidual <= kExactInverseResolution)
        return ExactInverse{best, bestStep, true, InverseOutcome::converged, bestResidual};
    // Across a step of the surface the iteration can jump between two points without either image
    // meeting the Mas point. The best is then accepted, though its residual is above
    // kExactInverseResolution.
    if (insideSteps >= 2 && straddles(last[0], lastImage[0], last[1], lastImage[1], masX, masY))
        return ExactInverse{best, bestStep, true, InverseOutcome::converged, bestResidual};
    // Tested only after the search has failed, so a Mas point just beyond the frame still gets its
    // GPS point when that lies inside.
    if (!insideGrid(grid, masY, masX)) {
        // Outside the grid the point is its own image.
        return ExactInverse{{masX, masY}, 0, true, InverseOutcome::outside, 0.0};
    }
    // The search never got inside, or ended outside.
    if (!reachedInside || !insideGrid(grid, p.y, p.x))
        return ExactInverse{reachedInside ? best : p, bestStep, false, InverseOutcome::preimageOutside, bestResidual};
    return ExactInverse{best, bestStep, false, InverseOutcome::didNotSettle, bestResidual};
}

}  // namespace dravin
