// Two points a step on WebAssembly's 128-bit SIMD, for the browser build.
// The lanes' arithmetic is kernel_lanes.h's; only the moves into and out
// of lanes, and the floor (f64x2.floor, exact), are this instruction set's.
#include <cmath>
#include <cstdint>
#include <cstring>

#include <wasm_simd128.h>

#include "batch.h"
#include "interpolation.h"

namespace dravin::grid_api {
namespace wasm {
namespace {

#define LANES 2
#define LANE_FN inline __attribute__((always_inline))

typedef double Lanes __attribute__((vector_size(16)));
typedef std::int64_t Mask __attribute__((vector_size(16)));

LANE_FN Lanes lanes(v128_t v)
{
    return reinterpret_cast<Lanes>(v);
}

LANE_FN Lanes splat(double c)
{
    return lanes(wasm_f64x2_splat(c));
}

LANE_FN Lanes lanesOf(const double v[2])
{
    return lanes(wasm_v128_load(v));
}

LANE_FN unsigned maskBits(Mask m)
{
    return static_cast<unsigned>(wasm_i64x2_bitmask(reinterpret_cast<v128_t>(m)));
}

LANE_FN Lanes bitSelect(Mask m, Lanes a, Lanes b)
{
    return lanes(wasm_v128_bitselect(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b),
                                     reinterpret_cast<v128_t>(m)));
}

LANE_FN void toIndices(Lanes v, std::int32_t out[2])
{
    wasm_v128_store64_lane(out, wasm_i32x4_trunc_sat_f64x2_zero(reinterpret_cast<v128_t>(v)), 0);
}

// x of both points, then y of both.
LANE_FN void unpack(v128_t a, v128_t b, Lanes *x, Lanes *y)
{
    *x = lanes(wasm_i64x2_shuffle(a, b, 0, 2));
    *y = lanes(wasm_i64x2_shuffle(a, b, 1, 3));
}

LANE_FN void pairsAt(const GeoPoint *base, const std::int32_t i[2], Lanes *x, Lanes *y)
{
    unpack(wasm_v128_load(&base[i[0]].x), wasm_v128_load(&base[i[1]].x), x, y);
}

// Two float pairs widened, exactly.
LANE_FN void positionsAt(const StoredPosition *base, const std::int32_t i[2], Lanes *x, Lanes *y)
{
    unpack(wasm_f64x2_promote_low_f32x4(wasm_v128_load64_zero(base + i[0])),
           wasm_f64x2_promote_low_f32x4(wasm_v128_load64_zero(base + i[1])), x, y);
}

LANE_FN void twoPairsAt(const GeoPoint *base, const std::int32_t i[2], std::ptrdiff_t step, Lanes out[4])
{
    const GeoPoint *p0 = base + i[0] + step;
    const GeoPoint *p1 = base + i[1] + step;
    unpack(wasm_v128_load(&p0[0].x), wasm_v128_load(&p1[0].x), &out[0], &out[1]);
    unpack(wasm_v128_load(&p0[1].x), wasm_v128_load(&p1[1].x), &out[2], &out[3]);
}

LANE_FN Lanes floorLanes(Lanes v)
{
    return lanes(wasm_f64x2_floor(reinterpret_cast<v128_t>(v)));
}
#define LANE_FLOOR floorLanes
#define LANE_SELECT bitSelect
// WebAssembly has no prefetch.
constexpr bool kPrefetchLargeGrids = false;
// The package's calls (the defined area, consecutive doubles) in the
// lanes, the others in the scalar lookup: a third of the module's size.
constexpr bool kLanesEveryCall = false;

#include "kernel_lanes.h"
#undef LANE_SELECT
#undef LANE_FLOOR
#undef LANE_FN
#undef LANES

}  // namespace
}  // namespace wasm

std::size_t convertWasm(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                  std::size_t count, const AreaLanes *area, signed char *status)
{
    return wasm::convertLanes(grid, direction, arrays, first, count, area, status);
}

}  // namespace dravin::grid_api
