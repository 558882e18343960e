// The conversions the exports make: one lookup each, added or subtracted.
#include "interpolation.h"
#include "lookup_kernel.h"

namespace dravin {

using namespace lookup;

// The conversions add or subtract the offset where they find it, and the
// zero offset outside: x + 0 turns a negative zero into a positive one,
// x - 0 keeps it.
GeoPoint addOffset(const OffsetGrid &g, double y, double x)
{
    Pair d;
    if (!offsetAt(g, y, x, &d))
        return GeoPoint{x + 0.0, y + 0.0};
    return point(pair(x, y) + d);
}

GeoPoint subtractOffset(const OffsetGrid &g, double y, double x)
{
    Pair d;
    if (!offsetAt(g, y, x, &d))
        return GeoPoint{x - 0.0, y - 0.0};
    return point(pair(x, y) - d);
}

}  // namespace dravin
