// Conversions over arrays of points: the kernels for each instruction set,
// and the one entry the C functions and the tests call.
#ifndef DRAVIN_GRID_API_BATCH_H
#define DRAVIN_GRID_API_BATCH_H

#include <cstddef>
#include <cstring>

#include "defined_area.h"
#include "dravin_grid.h"
#include "grid_set.h"
#include "offset_grid.h"

namespace dravin::grid_api {

// Point i of an array of doubles at a byte stride, read and written
// through memcpy: the caller's arrays need not be aligned.
inline double readAt(const void *base, std::ptrdiff_t stride, std::size_t i)
{
    double v;
    std::memcpy(&v, static_cast<const char *>(base) + static_cast<std::ptrdiff_t>(i) * stride, sizeof v);
    return v;
}

inline void writeAt(void *base, std::ptrdiff_t stride, std::size_t i, double v)
{
    std::memcpy(static_cast<char *>(base) + static_cast<std::ptrdiff_t>(i) * stride, &v, sizeof v);
}

// The per-point status of a point's outcome.
inline signed char pointStatus(PointOutcome o)
{
    switch (o) {
    case PointOutcome::converted:
        return DRAVIN_POINT_CONVERTED;
    case PointOutcome::outside:
        return DRAVIN_POINT_OUTSIDE;
    case PointOutcome::notConverged:
        break;
    }
    return DRAVIN_POINT_NOT_CONVERGED;
}

// The two directions of a one-lookup conversion.
enum class Direction { toMas, toGps };

// Ways to run the lookup over many points.  Each gives the bits of the
// scalar lookup; the lanes only change how many points go at once.
enum class Kernel {
    scalar,  // the core lookup, one point at a time, on every processor
    avx2,    // four points a step, where the processor has AVX2
    avx512,  // eight points a step, where it has AVX-512 F and DQ
    wasm,    // two points a step on WebAssembly SIMD, in the browser build
};

// n points: inputs and outputs as byte addresses with byte strides.
struct PointArrays {
    const char *x;
    std::ptrdiff_t xStride;
    const char *y;
    std::ptrdiff_t yStride;
    char *outX;
    std::ptrdiff_t outXStride;
    char *outY;
    std::ptrdiff_t outYStride;
};

// The defined area (defined_area.h) as the kernels test it in their lanes:
// the rule at the point's own longitude, and whether a point it leaves
// outside could lie in the area 360 degrees away.
struct AreaLanes {
    // The extent's edges widened by the tolerance, as the rule forms them;
    // infinities for a grid without the tag.
    double west, south, east, north;
    // The same box within the grid's accepted range (GridRange): a point
    // is in both where x >= inWest and x <= inEast, and likewise for y,
    // which is the range test and the box in four comparisons.
    double inWest, inSouth, inEast, inNorth;
    // A point outside whose x + 360 or x - 360 lies in wrapLow ..
    // wrapHigh (wrapShifts' test) is left to the rule itself.
    double wrapLow, wrapHigh;
    bool nanOutside;  // a point outside comes back NaN, NaN
    const DefinedArea *rule;  // the rule itself, for what the lanes leave
};

AreaLanes areaLanes(const DefinedArea &area, bool nanOutside);

// A point's status from the lanes when they leave it to the rule: its
// outputs then hold its inputs.  Never leaves the library.
constexpr signed char kPointToRule = 3;

// Whether this build and this processor can run the kernel.
bool kernelAvailable(Kernel kernel);

// The fastest kernel available.
Kernel bestKernel();

// The kernel a setting asks for: the one it names (scalar, avx2, avx512 or
// wasm)
// where it is available, the scalar one where it names one that is not or
// none, the fastest for no setting or an empty one.
Kernel kernelForSetting(const char *setting);

// This process's kernel, for the setting DRAVIN_GRID_KERNEL, read on first
// use.
Kernel processKernel();

// The kernel's name in DRAVIN_GRID_KERNEL, and the kernel of a name; false
// for a name of none.
const char *kernelName(Kernel kernel);
bool kernelNamed(const char *name, Kernel *kernel);

// Converts points first .. first + count - 1 of the arrays with the given
// kernel, or the scalar one where this build or processor lacks it.
void convertPoints(const OffsetGrid &grid, Direction direction, Kernel kernel, const PointArrays &arrays,
                   std::size_t first, std::size_t count);

// The same, keeping to the defined area: a point inside gets the lookup's
// bits, one outside passes through bit for bit (or becomes NaN), and
// status[j], for point first + j, is DRAVIN_POINT_CONVERTED,
// DRAVIN_POINT_OUTSIDE or kPointToRule.  Returns how many points are left
// to the rule.
std::size_t convertPointsInArea(const OffsetGrid &grid, Direction direction, Kernel kernel,
                                const PointArrays &arrays, std::size_t first, std::size_t count,
                                const AreaLanes &area, signed char *status);

// The points the kernel that runs for a setting takes a step: 1 for the
// scalar one, at most kMostLanes.
constexpr std::size_t kMostLanes = 8;
std::size_t kernelLanes(Kernel kernel);

// A point of a grid set the lanes leave to the set's own lookup
// (setLookupIn): its index, its inputs, and the member and shift memberAt
// gives it.
struct SetPoint {
    std::size_t index;
    double x, y;
    double shift;
    std::int32_t member;
};

// A grid set's lookups at points first .. first + count - 1 of the arrays
// with the given kernel: each point answered in the lanes gets
// setLookupIn's bits in the outputs (and is converted); every other point
// goes into left (room for count), its outputs untouched.  Returns how many
// were left: with the scalar kernel, every point.
std::size_t convertSetPoints(const GridSet &set, Direction direction, Kernel kernel, const PointArrays &arrays,
                             std::size_t first, std::size_t count, SetPoint *left);

// The kernels themselves, for convertPoints and convertPointsInArea (area
// null: the frame's answer, status unused).
void convertScalar(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                   std::size_t count);
std::size_t convertScalarInArea(const OffsetGrid &grid, Direction direction, const PointArrays &arrays,
                                std::size_t first, std::size_t count, const AreaLanes &area, signed char *status);
std::size_t convertAvx2(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                        std::size_t count, const AreaLanes *area, signed char *status);
std::size_t convertAvx512(const OffsetGrid &grid, Direction direction, const PointArrays &arrays,
                          std::size_t first, std::size_t count, const AreaLanes *area, signed char *status);
std::size_t convertWasm(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                        std::size_t count, const AreaLanes *area, signed char *status);
// And for convertSetPoints.
std::size_t convertSetScalar(const GridSet &set, const PointArrays &arrays, std::size_t first, std::size_t count,
                             SetPoint *left);
std::size_t convertSetAvx2(const GridSet &set, Direction direction, const PointArrays &arrays, std::size_t first,
                           std::size_t count, SetPoint *left);
std::size_t convertSetAvx512(const GridSet &set, Direction direction, const PointArrays &arrays,
                             std::size_t first, std::size_t count, SetPoint *left);

}  // namespace dravin::grid_api

#endif
