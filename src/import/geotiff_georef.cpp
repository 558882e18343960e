/*
 * Reduces either form of georeferencing to the first row's node, an eastward step and a signed
 * southward step, then turns these into a lattice counted from the south with positive steps. Both
 * forms fill the same four locals, so the half-pixel move, the checks and the row order are
 * handled once. The result is written only after the last check, so a refusal leaves it untouched.
 * The key directory check stands apart and shares nothing with this.
 */
#include "geotiff_georef.h"

#include <cmath>
#include <string>

namespace dravin::import {

Outcome nodeLattice(const GeoTags &tags, std::uint32_t width, std::uint32_t length, NodeLattice *out)
{
    // The first row's latitude and the resolution southward (negative:
    // the rows run north).
    double west = 0, first = 0, lonStep = 0, southward = 0;
    // A matrix of any other count is passed over, and the scale and tie point are tried instead.
    if (tags.matrix != nullptr && tags.matrixCount == 16) {
        const double *m = tags.matrix;
        if (m[1] != 0 || m[4] != 0)
            return Outcome(Status::damaged, "ModelTransformation rotates the image (terms " + std::to_string(m[1]) +
                                                ", " + std::to_string(m[4]) + ")");
        west = m[3];
        lonStep = m[0];
        first = m[7];
        southward = -m[5];
    } else {
        if (tags.pixelScale == nullptr || tags.tiepoint == nullptr)
            return Outcome(Status::damaged, "ModelPixelScale or ModelTiepoint missing, and no ModelTransformation");
        if (tags.pixelScaleCount != 3)
            return Outcome(Status::damaged,
                           "ModelPixelScale of " + std::to_string(tags.pixelScaleCount) + " values (3 expected)");
        if (tags.tiepointCount != 6)
            return Outcome(Status::damaged, "ModelTiepoint of " + std::to_string(tags.tiepointCount) +
                                                " values (one tie point, 6 values, expected)");
        const double *s = tags.pixelScale, *t = tags.tiepoint;
        lonStep = s[0];
        southward = s[1];
        // Steps back from the tied pixel to pixel 0: pixel (2, 2) tied to (10, 50) with steps of
        // 0.5 gives west 9 and first 51.
        west = t[3] - t[0] * lonStep;
        first = t[4] + t[1] * southward;
    }
    if (tags.pixelIsArea) {
        west += 0.5 * lonStep;
        // The signed step moves the node into the image for both row orders: 51 becomes 50.75 with
        // a step of 0.5.
        first -= 0.5 * southward;
    }
    if (!(std::isfinite(west) && std::isfinite(first) && std::isfinite(lonStep) && std::isfinite(southward) &&
          lonStep > 0 && southward != 0))
        return Outcome(Status::damaged, "pixel scale or tie point unusable");
    NodeLattice n;
    n.west = west;
    n.lonStep = lonStep;
    n.latStep = std::fabs(southward);
    n.bottomUp = southward < 0;
    // With 5 rows, first 50.75 and step 0.5, south is 48.75. Subtracting 1.0 keeps the arithmetic
    // in double, so a length of 0 does not wrap.
    n.south = n.bottomUp ? first : first - (length - 1.0) * southward;
    // Finite steps can still overflow across the whole image, so the far edges are tested too.
    if (!(std::isfinite(n.south) && std::isfinite(n.south + (length - 1.0) * n.latStep) &&
          std::isfinite(west + (width - 1.0) * lonStep)))
        return Outcome(Status::damaged, "extent unusable");
    *out = n;
    return Outcome();
}

Outcome geoKeyDirectory(const std::uint16_t *keys, std::uint32_t count)
{
    // Comes before the version test, so keys is not read when the count is 0.
    if (count < 4 || count % 4 != 0)
        return Outcome(Status::damaged, "GeoKeyDirectory of " + std::to_string(count) +
                                            " values (a multiple of 4 expected)");
    if (keys[0] != 1)
        return Outcome(Status::damaged, "GeoKeyDirectory version " + std::to_string(keys[0]) + " (1 expected)");
    return Outcome();
}

}  // namespace dravin::import
