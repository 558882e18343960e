// The two exported conversions: one offset lookup each, added or subtracted.
#include "dravin.h"
#include "interpolation.h"
#include "process_grid.h"

extern "C" DRAVIN_API GeoPoint DRAVIN_CALL getMas(double y, double x)
{
    return dravin::addOffset(dravin::gLoadedGrid, y, x);
}

extern "C" DRAVIN_API GeoPoint DRAVIN_CALL getGPS(double y, double x)
{
    return dravin::subtractOffset(dravin::gLoadedGrid, y, x);
}
