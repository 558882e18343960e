// The grid API's conversions on a grid set: each point through the set's
// own member lookup and conversions (grid_set.h), in the caller's arrays.
#ifndef DRAVIN_GRID_API_SET_CONVERSIONS_H
#define DRAVIN_GRID_API_SET_CONVERSIONS_H

#include <cstddef>

#include "batch.h"
#include "grid_set.h"

namespace dravin::grid_api {

struct SetCall {
    const GridSet *set;
    Kernel kernel;     // the offsets' lanes (batch.h)
    int direction;     // DRAVIN_TO_MAS, DRAVIN_TO_GPS, DRAVIN_TO_GPS_EXACT
    bool nanOutside;   // a point outside comes back NaN, NaN
    const char *x, *y;
    std::ptrdiff_t xStride, yStride;
    char *outX, *outY;
    std::ptrdiff_t outXStride, outYStride;
    signed char *status;  // may be null
    std::ptrdiff_t statusStride;
};

// Points first .. first + count - 1; each point's inputs are read before
// its outputs are written.
void convertOnSet(const SetCall &call, std::size_t first, std::size_t count);

// Whether each point lies in a member: 1 or 0 into inside.
void containsOnSet(const GridSet &set, const char *x, std::ptrdiff_t xStride, const char *y, std::ptrdiff_t yStride,
                   unsigned char *inside, std::ptrdiff_t insideStride, std::size_t first, std::size_t count);

}  // namespace dravin::grid_api

#endif
