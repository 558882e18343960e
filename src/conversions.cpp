// The two exported conversions: one offset lookup each, added or subtracted.
#include "dravin.h"
#include "interpolation.h"
#include "offset_grid.h"

extern "C" DRAVIN_API GeoPoint DRAVIN_CALL getMas(double y, double x)
{
    const GeoPoint d = dravin::interpolateOffset(dravin::gLoadedGrid, y, x);
    return GeoPoint{x + d.x, y + d.y};
}

extern "C" DRAVIN_API GeoPoint DRAVIN_CALL getGPS(double y, double x)
{
    const GeoPoint d = dravin::interpolateOffset(dravin::gLoadedGrid, y, x);
    return GeoPoint{x - d.x, y - d.y};
}
