// Four points a step in AVX2 registers.  Only these functions are compiled
// for AVX2 (no build flag), and they run only where the processor has it.
#if defined(__x86_64__) || defined(__i386__)

#include <cmath>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "batch.h"
#include "grid_set.h"
#include "interpolation.h"

namespace dravin::grid_api {
namespace avx2 {
namespace {

#define LANES 4
#define LANE_FN inline __attribute__((always_inline, target("avx2")))

typedef double Lanes __attribute__((vector_size(32)));
typedef std::int64_t Mask __attribute__((vector_size(32)));

LANE_FN Lanes splat(double c)
{
    return _mm256_set1_pd(c);
}

LANE_FN Lanes lanesOf(const double v[4])
{
    return _mm256_set_pd(v[3], v[2], v[1], v[0]);
}

LANE_FN unsigned maskBits(Mask m)
{
    return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m)));
}

// A mask's lanes are all ones or all zeros, so its sign bits choose.
LANE_FN Lanes blend(Mask m, Lanes a, Lanes b)
{
    return _mm256_blendv_pd(b, a, reinterpret_cast<__m256d>(m));
}

LANE_FN void toIndices(Lanes v, std::int32_t out[4])
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_cvttpd_epi32(v));
}

// Points 0 and 2 in one register, 1 and 3 in the other, so that the
// unpacks give x and y in point order.
LANE_FN void pairsAt(const GeoPoint *base, const std::int32_t i[4], Lanes *x, Lanes *y)
{
    const __m256d a = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&base[i[0]].x)),
                                           _mm_loadu_pd(&base[i[2]].x), 1);
    const __m256d b = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&base[i[1]].x)),
                                           _mm_loadu_pd(&base[i[3]].x), 1);
    *x = _mm256_unpacklo_pd(a, b);
    *y = _mm256_unpackhi_pd(a, b);
}

// Four float pairs side by side, points 0 and 2 in the first half of the
// widened register, 1 and 3 in the second, so that the unpacks give x and y
// in point order.  Widening is exact.
LANE_FN void positionsAt(const StoredPosition *base, const std::int32_t i[4], Lanes *x, Lanes *y)
{
    const __m128 a = _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double *>(base + i[0])),
                                                reinterpret_cast<const double *>(base + i[2])));
    const __m128 b = _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double *>(base + i[1])),
                                                reinterpret_cast<const double *>(base + i[3])));
    const __m256d wa = _mm256_cvtps_pd(a);
    const __m256d wb = _mm256_cvtps_pd(b);
    *x = _mm256_unpacklo_pd(wa, wb);
    *y = _mm256_unpackhi_pd(wa, wb);
}

// Two records from each of four places, one row of four doubles each,
// turned so that each register holds one of the four for all points.
LANE_FN void twoPairsAt(const GeoPoint *base, const std::int32_t i[4], std::ptrdiff_t step, Lanes out[4])
{
    const __m256d r0 = _mm256_loadu_pd(&base[i[0] + step].x);
    const __m256d r1 = _mm256_loadu_pd(&base[i[1] + step].x);
    const __m256d r2 = _mm256_loadu_pd(&base[i[2] + step].x);
    const __m256d r3 = _mm256_loadu_pd(&base[i[3] + step].x);
    const __m256d xs01 = _mm256_unpacklo_pd(r0, r1);
    const __m256d ys01 = _mm256_unpackhi_pd(r0, r1);
    const __m256d xs23 = _mm256_unpacklo_pd(r2, r3);
    const __m256d ys23 = _mm256_unpackhi_pd(r2, r3);
    out[0] = _mm256_permute2f128_pd(xs01, xs23, 0x20);
    out[1] = _mm256_permute2f128_pd(ys01, ys23, 0x20);
    out[2] = _mm256_permute2f128_pd(xs01, xs23, 0x31);
    out[3] = _mm256_permute2f128_pd(ys01, ys23, 0x31);
}

// Exact, as floorBySum is; one instruction.
LANE_FN Lanes floorAvx(Lanes v)
{
    return _mm256_round_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}
// Asking for the corner rows of a large grid early saves a few percent here.
constexpr bool kPrefetchLargeGrids = true;
constexpr bool kLanesEveryCall = true;

#define LANE_FLOOR floorAvx
#define LANE_SELECT blend

#include "kernel_lanes.h"
#include "kernel_set_lanes.h"
#undef LANE_SELECT
#undef LANE_FLOOR
#undef LANE_FN
#undef LANES

}  // namespace
}  // namespace avx2

__attribute__((target("avx2"))) std::size_t convertAvx2(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                  std::size_t count, const AreaLanes *area, signed char *status)
{
    return avx2::convertLanes(grid, direction, arrays, first, count, area, status);
}

__attribute__((target("avx2"))) std::size_t convertSetAvx2(const GridSet &set, Direction direction, const PointArrays &arrays,
                                                     std::size_t first, std::size_t count, SetPoint *left)
{
    return avx2::convertSetLanes(set, direction, arrays, first, count, left);
}

}  // namespace dravin::grid_api

#endif
