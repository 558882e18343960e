/*
 * Decides which kernel runs and passes each batch of points to it. The preprocessor settles what
 * the build contains and kernelAvailable adds what the processor supports; the batch entries ask
 * it on every call and fall back to the scalar kernel, so a caller may pass any Kernel value.
 * processKernel makes the process-wide choice from the environment, while the conversion functions
 * take the kernel as an argument and keep no state.
 */
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "batch.h"

namespace dravin::grid_api {

// The preprocessor conditions here must agree with those around the calls in runKernel and
// convertSetPoints. A kernel reported available but not compiled in there would silently run as
// scalar.
bool kernelAvailable(Kernel kernel)
{
    switch (kernel) {
    case Kernel::scalar:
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
    case Kernel::avx512:
#if defined(__x86_64__)
        __builtin_cpu_init();
        // Both features are required; a processor with only the first is answered false.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#else
        return false;
#endif
    case Kernel::wasm:
#if defined(__wasm_simd128__)
        // Settled at build time: a WebAssembly module containing SIMD instructions does not load
        // on an engine without them, so there is nothing to ask at run time.
        return true;
#else
        return false;
#endif
    }
    return false;
}

Kernel bestKernel()
{
    // Widest first, since the first one available wins. A new kernel has to be placed here by its
    // speed.
    for (Kernel k : {Kernel::avx512, Kernel::avx2, Kernel::wasm})
        if (kernelAvailable(k))
            return k;
    return Kernel::scalar;
}

const char *kernelName(Kernel kernel)
{
    switch (kernel) {
    case Kernel::scalar:
        return "scalar";
    case Kernel::avx2:
        return "avx2";
    case Kernel::avx512:
        return "avx512";
    case Kernel::wasm:
        return "wasm";
    }
    return "";
}

bool kernelNamed(const char *name, Kernel *kernel)
{
    // Compares against kernelName, so the spellings live in one place. The match is exact and
    // case-sensitive, name must not be null, and *kernel is left alone when nothing matches.
    for (Kernel k : {Kernel::scalar, Kernel::avx2, Kernel::avx512, Kernel::wasm})
        if (std::strcmp(name, kernelName(k)) == 0) {
            *kernel = k;
            return true;
        }
    return false;
}

Kernel kernelForSetting(const char *setting)
{
    if (setting == nullptr || *setting == '\0')
        return bestKernel();
    Kernel k;
    // k has no value until kernelNamed succeeds, so the order of the two tests matters. Asking for
    // avx512 on a processor with only AVX2 gives scalar, not avx2.
    return kernelNamed(setting, &k) && kernelAvailable(k) ? k : Kernel::scalar;
}

Kernel processKernel()
{
    // Initialised once, even when several threads arrive together; later changes to the variable
    // have no effect.
    static const Kernel chosen = kernelForSetting(std::getenv("DRAVIN_GRID_KERNEL"));
    return chosen;
}

namespace {

// The kernel asked for where this build and processor have it, else the
// scalar one; area null: the frame's answer.
std::size_t runKernel(const OffsetGrid &grid, Direction direction, Kernel kernel, const PointArrays &arrays,
                      std::size_t first, std::size_t count, const AreaLanes *area, signed char *status)
{
    // Each break leads to the scalar code after the switch. The conditions also keep a build from
    // referring to kernel functions meant for other processors.
    switch (kernelAvailable(kernel) ? kernel : Kernel::scalar) {
    case Kernel::scalar:
        break;
    case Kernel::avx2:
#if defined(__x86_64__) || defined(__i386__)
        return convertAvx2(grid, direction, arrays, first, count, area, status);
#else
        break;
#endif
    case Kernel::avx512:
#if defined(__x86_64__)
        return convertAvx512(grid, direction, arrays, first, count, area, status);
#else
        break;
#endif
    case Kernel::wasm:
#if defined(__wasm_simd128__)
        return convertWasm(grid, direction, arrays, first, count, area, status);
#else
        break;
#endif
    }
    if (area != nullptr)
        return convertScalarInArea(grid, direction, arrays, first, count, *area, status);
    convertScalar(grid, direction, arrays, first, count);
    // The scalar frame conversion answers every point itself, so none is left to the rule.
    return 0;
}

}  // namespace

std::size_t kernelLanes(Kernel kernel)
{
    // Describes the kernel that would really run: avx512 gives 8 where it is available and 1 where
    // it is not.
    switch (kernelAvailable(kernel) ? kernel : Kernel::scalar) {
    case Kernel::scalar:
        return 1;
    case Kernel::avx2:
        return 4;
    case Kernel::avx512:
        return 8;
    case Kernel::wasm:
        return 2;
    }
    return 1;
}

std::size_t convertSetPoints(const GridSet &set, Direction direction, Kernel kernel, const PointArrays &arrays,
                             std::size_t first, std::size_t count, SetPoint *left)
{
    switch (kernelAvailable(kernel) ? kernel : Kernel::scalar) {
    case Kernel::scalar:
    // Sets have no WebAssembly kernel, so wasm takes the scalar path here even though kernelLanes
    // reports 2 for it.
    case Kernel::wasm:
        break;
    case Kernel::avx2:
#if defined(__x86_64__) || defined(__i386__)
        return convertSetAvx2(set, direction, arrays, first, count, left);
#else
        break;
#endif
    case Kernel::avx512:
#if defined(__x86_64__)
        return convertSetAvx512(set, direction, arrays, first, count, left);
#else
        break;
#endif
    }
    // The scalar kernel leaves every point, in either direction, to the
    // set's own lookup.
    (void)direction;
    return convertSetScalar(set, arrays, first, count, left);
}

void convertPoints(const OffsetGrid &grid, Direction direction, Kernel kernel, const PointArrays &arrays,
                   std::size_t first, std::size_t count)
{
    // The null area selects the frame's answer, so there is no status to write and the returned
    // count is dropped.
    runKernel(grid, direction, kernel, arrays, first, count, nullptr, nullptr);
}

std::size_t convertPointsInArea(const OffsetGrid &grid, Direction direction, Kernel kernel,
                                const PointArrays &arrays, std::size_t first, std::size_t count,
                                const AreaLanes &area, signed char *status)
{
    // A nonzero result obliges the caller to finish the points marked kPointToRule, whose outputs
    // still hold their inputs.
    return runKernel(grid, direction, kernel, arrays, first, count, &area, status);
}

}  // namespace dravin::grid_api
