// What a grid holds, for the package's script: the numbers of
// dravin_grid_info() and dravin_grid_area() at the places of js_layout.h
// in an array of doubles and the area's two names side by side, so that
// the script need not know the C records' layout.
#include <cstring>

#include "dravin_grid.h"
#include "js_layout.h"

using namespace js;

// out: kInfoSlots doubles; names: the GPS system's name, then the Mas
// system's, kNameBytes each.
extern "C" DRAVIN_GRID_API void dravin_js_info(const DravinGrid *grid, double out[kInfoSlots],
                                               char names[2 * kNameBytes])
{
    DravinGridInfo info;
    dravin_grid_info(grid, &info);
    out[kSubdivisions] = info.subdivisions;
    out[kRecordCount] = static_cast<double>(info.record_count);
    out[kXMin] = info.x_min;
    out[kXMax] = info.x_max;
    out[kYMin] = info.y_min;
    out[kYMax] = info.y_max;
    out[kXFirst] = info.x_first;
    out[kXLast] = info.x_last;
    out[kYFirst] = info.y_first;
    out[kYLast] = info.y_last;

    DravinGridArea area;
    dravin_grid_area(grid, &area, sizeof area);
    out[kWest] = area.west;
    out[kSouth] = area.south;
    out[kEast] = area.east;
    out[kNorth] = area.north;
    out[kTolerance] = area.tolerance;
    out[kFromSource] = area.from_source;
    out[kWrapsLongitude] = area.wraps_longitude;
    out[kGpsIsSourceTarget] = area.gps_is_source_target;
    out[kGpsEpsg] = area.gps_epsg;
    out[kMasEpsg] = area.mas_epsg;
    static_assert(sizeof area.gps_system == kNameBytes && sizeof area.mas_system == kNameBytes);
    std::memcpy(names, area.gps_system, kNameBytes);
    std::memcpy(names + kNameBytes, area.mas_system, kNameBytes);
}
