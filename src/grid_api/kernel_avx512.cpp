// Eight points a step in AVX-512 registers.  Only these functions are
// compiled for AVX-512 (F and DQ, no build flag), and they run only where
// the processor has both.
#if defined(__x86_64__)

#include <cmath>
#include <cstdint>
#include <cstring>

// g++ 12 takes the headers' deliberately undefined registers (the lanes a
// masked instruction leaves alone) for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "batch.h"
#include "grid_set.h"
#include "interpolation.h"

namespace dravin::grid_api {
namespace avx512 {
namespace {

#define LANES 8
#define LANE_FN inline __attribute__((always_inline, target("avx512f,avx512dq")))

typedef double Lanes __attribute__((vector_size(64)));
typedef std::int64_t Mask __attribute__((vector_size(64)));

LANE_FN Lanes splat(double c)
{
    return _mm512_set1_pd(c);
}

LANE_FN Lanes lanesOf(const double v[8])
{
    return _mm512_loadu_pd(v);
}

LANE_FN unsigned maskBits(Mask m)
{
    return _mm512_movepi64_mask(reinterpret_cast<__m512i>(m));
}

LANE_FN void toIndices(Lanes v, std::int32_t out[8])
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm512_cvttpd_epi32(v));
}

// Points 0, 2, 4, 6 in one register, 1, 3, 5, 7 in the other, so that the
// unpacks give x and y in point order.
LANE_FN void pairsAt(const GeoPoint *base, const std::int32_t i[8], Lanes *x, Lanes *y)
{
    __m512d a = _mm512_castpd128_pd512(_mm_loadu_pd(&base[i[0]].x));
    __m512d b = _mm512_castpd128_pd512(_mm_loadu_pd(&base[i[1]].x));
    a = _mm512_insertf64x2(a, _mm_loadu_pd(&base[i[2]].x), 1);
    b = _mm512_insertf64x2(b, _mm_loadu_pd(&base[i[3]].x), 1);
    a = _mm512_insertf64x2(a, _mm_loadu_pd(&base[i[4]].x), 2);
    b = _mm512_insertf64x2(b, _mm_loadu_pd(&base[i[5]].x), 2);
    a = _mm512_insertf64x2(a, _mm_loadu_pd(&base[i[6]].x), 3);
    b = _mm512_insertf64x2(b, _mm_loadu_pd(&base[i[7]].x), 3);
    *x = _mm512_unpacklo_pd(a, b);
    *y = _mm512_unpackhi_pd(a, b);
}

// Eight float pairs, two to each quarter of a register, widened (exactly),
// then the x and the y of each picked out in point order.  Loads rather
// than a gather, which waits longer for a grid read from memory.
LANE_FN __m128d twoPositions(const StoredPosition *base, std::int32_t a, std::int32_t b)
{
    return _mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double *>(base + a)),
                        reinterpret_cast<const double *>(base + b));
}

LANE_FN void positionsAt(const StoredPosition *base, const std::int32_t i[8], Lanes *x, Lanes *y)
{
    const __m256d lowPairs = _mm256_insertf128_pd(_mm256_castpd128_pd256(twoPositions(base, i[0], i[1])),
                                                  twoPositions(base, i[2], i[3]), 1);
    const __m256d highPairs = _mm256_insertf128_pd(_mm256_castpd128_pd256(twoPositions(base, i[4], i[5])),
                                                   twoPositions(base, i[6], i[7]), 1);
    const __m512d low = _mm512_cvtps_pd(_mm256_castpd_ps(lowPairs));
    const __m512d high = _mm512_cvtps_pd(_mm256_castpd_ps(highPairs));
    *x = _mm512_permutex2var_pd(low, _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), high);
    *y = _mm512_permutex2var_pd(low, _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1), high);
}

// Two records from each of eight places: points 0 to 3 in the lower halves
// of four registers and 4 to 7 in the upper ones, unpacked, then the
// quarters put in point order.
LANE_FN void twoPairsAt(const GeoPoint *base, const std::int32_t i[8], std::ptrdiff_t step, Lanes out[4])
{
    __m512d r[4];
    for (int k = 0; k < 4; ++k)
        r[k] = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(&base[i[k] + step].x)),
                                  _mm256_loadu_pd(&base[i[k + 4] + step].x), 1);
    const __m512d xs01 = _mm512_unpacklo_pd(r[0], r[1]);
    const __m512d ys01 = _mm512_unpackhi_pd(r[0], r[1]);
    const __m512d xs23 = _mm512_unpacklo_pd(r[2], r[3]);
    const __m512d ys23 = _mm512_unpackhi_pd(r[2], r[3]);
    const __m512i first = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    const __m512i second = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    out[0] = _mm512_permutex2var_pd(xs01, first, xs23);
    out[1] = _mm512_permutex2var_pd(ys01, first, ys23);
    out[2] = _mm512_permutex2var_pd(xs01, second, xs23);
    out[3] = _mm512_permutex2var_pd(ys01, second, ys23);
}

// Exact, as floorBySum is; one instruction.
LANE_FN Lanes floorAvx512(Lanes v)
{
    return _mm512_roundscale_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}
// Asking for the corner rows of a large grid early made this kernel slower.
constexpr bool kPrefetchLargeGrids = false;
constexpr bool kLanesEveryCall = true;

#define LANE_FLOOR floorAvx512

#include "kernel_lanes.h"
#include "kernel_set_lanes.h"
#undef LANE_FLOOR
#undef LANE_FN
#undef LANES

}  // namespace
}  // namespace avx512

__attribute__((target("avx512f,avx512dq"))) std::size_t convertAvx512(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                  std::size_t count, const AreaLanes *area, signed char *status)
{
    return avx512::convertLanes(grid, direction, arrays, first, count, area, status);
}

__attribute__((target("avx512f,avx512dq"))) std::size_t convertSetAvx512(const GridSet &set, Direction direction, const PointArrays &arrays,
                                                     std::size_t first, std::size_t count, SetPoint *left)
{
    return avx512::convertSetLanes(set, direction, arrays, first, count, left);
}

}  // namespace dravin::grid_api

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif
