// Two points a step: SSE2 registers on x86, the same two-lane vectors
// elsewhere.
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "batch.h"
#include "interpolation.h"

namespace dravin::grid_api {
namespace sse2 {
namespace {

// Both macros must be defined before kernel_lanes.h is included further down, and are undefined
// right after it.
#define LANES 2
#define LANE_FN inline __attribute__((always_inline))

typedef double Lanes __attribute__((vector_size(16)));
// Comparing two Lanes gives one 64-bit integer a lane, all ones where true and 0 where false,
// hence the same width as Lanes.
typedef std::int64_t Mask __attribute__((vector_size(16)));

#if defined(__SSE2__)
LANE_FN Lanes splat(double c)
{
    return _mm_set1_pd(c);
}

LANE_FN Lanes lanesOf(const double v[2])
{
    // _mm_set_pd takes the high lane first, so v[1] comes first to leave v[0] in lane 0.
    return _mm_set_pd(v[1], v[0]);
}

LANE_FN void toIndices(Lanes v, std::int32_t out[2])
{
    // Truncates toward zero, 2.9 to 2 and -0.5 to 0, and stores just the low 8 bytes, which are
    // out's two integers.
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_cvttpd_epi32(v));
}

LANE_FN void pairsAt(const GeoPoint *base, const std::int32_t i[2], Lanes *x, Lanes *y)
{
    // One unaligned load takes a point's x and y together, so y must directly follow x in
    // GeoPoint. The unpacks then turn (x0, y0) and (x1, y1) into (x0, x1) and (y0, y1).
    const __m128d a = _mm_loadu_pd(&base[i[0]].x);
    const __m128d b = _mm_loadu_pd(&base[i[1]].x);
    *x = _mm_unpacklo_pd(a, b);
    *y = _mm_unpackhi_pd(a, b);
}

// Two float pairs widened, exactly.
LANE_FN void positionsAt(const StoredPosition *base, const std::int32_t i[2], Lanes *x, Lanes *y)
{
    // Loads 8 bytes, one pair of floats, so nothing past the entry is read.
    const __m128d a = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(base + i[0]))));
    const __m128d b = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(base + i[1]))));
    *x = _mm_unpacklo_pd(a, b);
    *y = _mm_unpackhi_pd(a, b);
}

// Reads entries i + step and i + step + 1 for both lanes, so both must lie in the array. With i =
// {5, 9} and step = 3, out[0] and out[1] hold x and y of entries 8 and 12, out[2] and out[3] those
// of 9 and 13.
LANE_FN void twoPairsAt(const GeoPoint *base, const std::int32_t i[2], std::ptrdiff_t step, Lanes out[4])
{
    const GeoPoint *p0 = base + i[0] + step;
    const GeoPoint *p1 = base + i[1] + step;
    const __m128d a0 = _mm_loadu_pd(&p0[0].x), b0 = _mm_loadu_pd(&p1[0].x);
    const __m128d a1 = _mm_loadu_pd(&p0[1].x), b1 = _mm_loadu_pd(&p1[1].x);
    out[0] = _mm_unpacklo_pd(a0, b0);
    out[1] = _mm_unpackhi_pd(a0, b0);
    out[2] = _mm_unpacklo_pd(a1, b1);
    out[3] = _mm_unpackhi_pd(a1, b1);
}

// SSE2 has no gather instruction, so the two widths are fetched one by one at j's truncated
// values.
LANE_FN Lanes widthsAt(const double *widths, Lanes j)
{
    std::int32_t i[2];
    toIndices(j, i);
    return _mm_set_pd(widths[i[1]], widths[i[0]]);
}
#else
LANE_FN Lanes splat(double c)
{
    return Lanes{c, c};
}

LANE_FN Lanes lanesOf(const double v[2])
{
    return Lanes{v[0], v[1]};
}

LANE_FN void toIndices(Lanes v, std::int32_t out[2])
{
    // The cast truncates toward zero like the SSE2 branch, but is undefined for a value outside
    // int32_t's range.
    out[0] = static_cast<std::int32_t>(v[0]);
    out[1] = static_cast<std::int32_t>(v[1]);
}

LANE_FN void pairsAt(const GeoPoint *base, const std::int32_t i[2], Lanes *x, Lanes *y)
{
    *x = Lanes{base[i[0]].x, base[i[1]].x};
    *y = Lanes{base[i[0]].y, base[i[1]].y};
}

LANE_FN void positionsAt(const StoredPosition *base, const std::int32_t i[2], Lanes *x, Lanes *y)
{
    *x = Lanes{base[i[0]].x, base[i[1]].x};
    *y = Lanes{base[i[0]].y, base[i[1]].y};
}

LANE_FN void twoPairsAt(const GeoPoint *base, const std::int32_t i[2], std::ptrdiff_t step, Lanes out[4])
{
    const GeoPoint *p0 = base + i[0] + step;
    const GeoPoint *p1 = base + i[1] + step;
    out[0] = Lanes{p0[0].x, p1[0].x};
    out[1] = Lanes{p0[0].y, p1[0].y};
    out[2] = Lanes{p0[1].x, p1[1].x};
    out[3] = Lanes{p0[1].y, p1[1].y};
}

LANE_FN Lanes widthsAt(const double *widths, Lanes j)
{
    return Lanes{widths[static_cast<std::int32_t>(j[0])], widths[static_cast<std::int32_t>(j[1])]};
}
#endif

#include "kernel_lanes.h"
#undef LANE_FN
#undef LANES

}  // namespace
}  // namespace sse2

void convertSse2(const OffsetGrid &grid, Direction direction, const PointArrays &arrays, std::size_t first,
                 std::size_t count)
{
    // The direction becomes a template argument, so it is tested once a run and not at each step.
    if (direction == Direction::toMas)
        sse2::convertRun<false>(grid, arrays, first, count);
    else
        sse2::convertRun<true>(grid, arrays, first, count);
}

}  // namespace dravin::grid_api
