// Time per point of getMas and getGPS, on a grid held in cache and on a
// large one, for points at random and along a track; against PROJ's
// per-point proj_trans, forward and inverse, on the NTv2 export of the same
// grid, for the same points.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "bench_grid_state.h"
#include "dravin.h"

#if defined(DRAVIN_BENCH_PROJ)
#include "proj_shift.h"
#endif

namespace bench {
namespace {

// Enough points that the large grid's samples come from memory, not cache.
constexpr std::size_t kPoints = std::size_t{1} << 20;

enum class Path { random, track };

const std::vector<Point> &points(const GridLayout &g, Path path)
{
    static std::map<std::string, std::vector<Point>> sets;
    const std::string key = std::string(g.name) + (path == Path::random ? "/random" : "/track");
    auto it = sets.find(key);
    if (it == sets.end())
        it = sets.emplace(key, path == Path::random ? randomPoints(g, kPoints) : trackPoints(g, kPoints)).first;
    return it->second;
}

template <GeoPoint (*Convert)(double, double)>
void perPoint(benchmark::State &state, const GridLayout *g, Path path)
{
    const std::vector<Point> &pts = points(*g, path);
    useGrid(*g);
    for (auto _ : state)
        for (const Point &p : pts)
            benchmark::DoNotOptimize(Convert(p.y, p.x));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pts.size()));
}

// The call with nothing to interpolate: a point outside the grid.
void outside(benchmark::State &state, const GridLayout *g)
{
    std::vector<Point> pts = points(*g, Path::random);
    for (Point &p : pts)
        p.x += 180.0;
    useGrid(*g);
    for (auto _ : state)
        for (const Point &p : pts)
            benchmark::DoNotOptimize(getMas(p.y, p.x));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pts.size()));
}

#if defined(DRAVIN_BENCH_PROJ)
// On the large grid PROJ takes tens of microseconds a point, so it gets the
// first of the same points only, enough for a second a run; the points
// are spread alike all through the set.
constexpr std::size_t kProjPointsLarge = std::size_t{1} << 14;

void projPerPoint(benchmark::State &state, const GridLayout *g, Path path, PJ_DIRECTION direction)
{
    const std::vector<Point> &all = points(*g, path);
    const std::vector<Point> pts(all.begin(), all.begin() + (g == &kLarge ? kProjPointsLarge : all.size()));
    PJ *p = projShift(*g);
    // The first call opens the grid; that belongs to setting up.
    benchmark::DoNotOptimize(proj_trans(p, direction, proj_coord(pts[0].x, pts[0].y, 0, 0)));
    for (auto _ : state)
        for (const Point &q : pts)
            benchmark::DoNotOptimize(proj_trans(p, direction, proj_coord(q.x, q.y, 0, 0)));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pts.size()));
}
#endif

void registerFor(const GridLayout &g)
{
    for (Path path : {Path::random, Path::track}) {
        const std::string where = std::string("/") + g.name + (path == Path::random ? "/random" : "/track");
        benchmark::RegisterBenchmark(("getMas" + where).c_str(), perPoint<getMas>, &g, path)->UseRealTime();
        benchmark::RegisterBenchmark(("getGPS" + where).c_str(), perPoint<getGPS>, &g, path)->UseRealTime();
#if defined(DRAVIN_BENCH_PROJ)
        benchmark::RegisterBenchmark(("proj_fwd" + where).c_str(), projPerPoint, &g, path, PJ_FWD)->UseRealTime();
#endif
    }
}

}  // namespace

void registerConversionBenchmarks()
{
    benchmark::RegisterBenchmark("getMas_outside/cache-resident", outside, &kCacheResident)->UseRealTime();
    registerFor(kCacheResident);
    registerFor(kLarge);
}

}  // namespace bench
