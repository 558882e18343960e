// What a grid holds, for the package's script: the numbers of
// dravin_grid_info() at fixed places of an array of doubles, so that the
// script need not know the C record's layout.
#include "dravin_grid.h"

namespace {

// The places, as src/dravin.js reads them.
enum InfoSlot {
    kSubdivisions,
    kRecordCount,
    kXMin,
    kXMax,
    kYMin,
    kYMax,
    kXFirst,
    kXLast,
    kYFirst,
    kYLast,
    kInfoSlots
};

}  // namespace

extern "C" DRAVIN_GRID_API void dravin_js_info(const DravinGrid *grid, double out[kInfoSlots])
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
}
