// Two points a step: SSE2 registers on x86, the same two-lane vectors
// elsewhere.
#include <cstdint>
#include <cstring>

#include "batch.h"
#include "interpolation.h"

namespace dravin::grid_api {
namespace sse2 {
namespace {

#define LANES 2
#define LANE_FN inline __attribute__((always_inline))
#include "kernel_lanes.h"
#undef LANE_FN
#undef LANES

}  // namespace
}  // namespace sse2

void convertSse2(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                 std::size_t count)
{
    if (direction == Direction::toMas)
        sse2::convertRun<false>(grid, arrays, first, count);
    else
        sse2::convertRun<true>(grid, arrays, first, count);
}

}  // namespace dravin::grid_api
