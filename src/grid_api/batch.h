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

// The kernels themselves, for convertPoints.
void convertScalar(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                   std::size_t count);
void convertAvx2(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                 std::size_t count);
void convertAvx512(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                   std::size_t count);
void convertWasm(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                 std::size_t count);

}  // namespace dravin::grid_api

#endif
