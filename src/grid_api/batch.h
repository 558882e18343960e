// Conversions over arrays of points: the kernels for each instruction set,
// and the one entry the C functions and the tests call.
#ifndef DRAVIN_GRID_API_BATCH_H
#define DRAVIN_GRID_API_BATCH_H

#include <cstddef>

#include "offset_grid.h"

namespace dravin::grid_api {

// The two directions of a one-lookup conversion.
enum class Direction { toMas, toGps };

// Ways to run the lookup over many points.  Each gives the bits of the
// scalar lookup; the lanes only change how many points go at once.
enum class Kernel {
    scalar,  // the core lookup, one point at a time
    sse2,    // two points a step
    avx2,    // four points a step, where the processor has AVX2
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

// Whether this build and this processor can run the kernel.
bool kernelAvailable(Kernel kernel);

// The fastest kernel available.
Kernel bestKernel();

// Converts points first .. first + count - 1 of the arrays with the given
// kernel, which must be available.
void convertPoints(const OffsetGrid &grid, Direction direction, Kernel kernel, const PointArrays &arrays,
                   std::size_t first, std::size_t count);

// The kernels themselves, for convertPoints.
void convertScalar(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                   std::size_t count);
void convertSse2(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                 std::size_t count);
void convertAvx2(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                 std::size_t count);
void convertWasm(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                 std::size_t count);

}  // namespace dravin::grid_api

#endif
