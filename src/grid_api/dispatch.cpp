#include "batch.h"

namespace dravin::grid_api {

bool kernelAvailable(Kernel kernel)
{
    switch (kernel) {
    case Kernel::scalar:
    case Kernel::sse2:
        return true;
    case Kernel::avx2:
#if defined(__x86_64__) || defined(__i386__)
        // The processor's features, read once by the compiler's runtime;
        // asked for here in case no constructor has run yet.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    case Kernel::wasm:
#if defined(__wasm_simd128__)
        return true;
#else
        return false;
#endif
    }
    return false;
}

Kernel bestKernel()
{
    if (kernelAvailable(Kernel::wasm))
        return Kernel::wasm;
    return kernelAvailable(Kernel::avx2) ? Kernel::avx2 : Kernel::sse2;
}

void convertPoints(const OffsetGrid &grid, Direction direction, Kernel kernel, const PointArrays &arrays,
                   std::size_t first, std::size_t count)
{
    switch (kernel) {
    case Kernel::scalar:
        convertScalar(grid, direction, arrays, first, count);
        return;
    case Kernel::sse2:
        convertSse2(grid, direction, arrays, first, count);
        return;
    case Kernel::avx2:
#if defined(__x86_64__) || defined(__i386__)
        convertAvx2(grid, direction, arrays, first, count);
#endif
        return;
    case Kernel::wasm:
#if defined(__wasm_simd128__)
        convertWasm(grid, direction, arrays, first, count);
#endif
        return;
    }
}

}  // namespace dravin::grid_api
