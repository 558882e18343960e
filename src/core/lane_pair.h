// Two doubles side by side, x first: loaded from a point, a pair of doubles
// or a stored position (pairAt), and the range test on them.  Shared by the
// lookup and by grid_range.h.
#ifndef DRAVIN_LANE_PAIR_H
#define DRAVIN_LANE_PAIR_H

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dravin.h"
#include "offset_grid.h"

namespace dravin::lane {

// Two doubles worked on lane by lane: the x and the y component go through
// the same operations, one instruction for both where the processor has
// them.  Every lane operation is the single IEEE operation it stands for, so
// the bits are those of two scalar computations.
#if defined(__GNUC__)
// The lookup is worked into each of its callers, which take its result
// from registers.
#define ALWAYS_INLINE inline __attribute__((always_inline))
typedef double Pair __attribute__((vector_size(16)));
#else
#define ALWAYS_INLINE inline
struct Pair {
    double lane[2];
    double operator[](int i) const { return lane[i]; }
};
inline Pair operator+(Pair a, Pair b) { return Pair{{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1]}}; }
inline Pair operator-(Pair a, Pair b) { return Pair{{a.lane[0] - b.lane[0], a.lane[1] - b.lane[1]}}; }
inline Pair operator*(Pair a, Pair b) { return Pair{{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1]}}; }
inline Pair operator/(Pair a, Pair b) { return Pair{{a.lane[0] / b.lane[0], a.lane[1] / b.lane[1]}}; }
#endif

inline Pair pair(double a, double b)
{
    Pair p;
    std::memcpy(&p, &a, sizeof a);
    std::memcpy(reinterpret_cast<char *>(&p) + sizeof a, &b, sizeof b);
    return p;
}

inline Pair pairAt(const GeoPoint *point)
{
    static_assert(sizeof(Pair) == sizeof(GeoPoint), "GeoPoint is two doubles, x first");
    Pair p;
    std::memcpy(&p, point, sizeof p);
    return p;
}

inline Pair pairAt(const double *two)
{
    Pair p;
    std::memcpy(&p, two, sizeof p);
    return p;
}

// A stored position widened to two doubles, exactly.
inline Pair pairAt(const StoredPosition *p)
{
#if defined(__SSE2__) && defined(__GNUC__)
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))));
#else
    return pair(p->x, p->y);
#endif
}

// p >= low and p + 1 <= high in both lanes.
inline bool inside(Pair p, Pair low, Pair high)
{
#if defined(__GNUC__)
    const Pair one = pair(1.0, 1.0);
    const auto ok = (p >= low) & (p + one <= high);
    return (ok[0] & ok[1]) != 0;
#else
    return p[0] >= low[0] && p[0] + 1 <= high[0] && p[1] >= low[1] && p[1] + 1 <= high[1];
#endif
}

// Back to a GeoPoint without a trip through memory where SSE2 is there.
inline GeoPoint point(Pair p)
{
#if defined(__SSE2__) && defined(__GNUC__)
    return GeoPoint{_mm_cvtsd_f64(p), _mm_cvtsd_f64(_mm_unpackhi_pd(p, p))};
#else
    return GeoPoint{p[0], p[1]};
#endif
}

}  // namespace dravin::lane

#endif
