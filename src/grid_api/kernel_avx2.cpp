// Four points a step in AVX2 registers.  Only these functions are compiled
// for AVX2 (no build flag), and they run only where the processor has it.
#if defined(__x86_64__) || defined(__i386__)

#include <cstdint>
#include <cstring>

#include "batch.h"
#include "interpolation.h"

namespace dravin::grid_api {
namespace avx2 {
namespace {

#define LANES 4
#define LANE_FN inline __attribute__((always_inline, target("avx2")))
#include "kernel_lanes.h"
#undef LANE_FN
#undef LANES

}  // namespace
}  // namespace avx2

__attribute__((target("avx2"))) void convertAvx2(const OffsetGrid &grid, Direction direction,
                                                 const PointArrays &arrays, std::size_t first,
                                                 std::size_t count)
{
    if (direction == Direction::toMas)
        avx2::convertRun<false>(grid, arrays, first, count);
    else
        avx2::convertRun<true>(grid, arrays, first, count);
}

}  // namespace dravin::grid_api

#endif
