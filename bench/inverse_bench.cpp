// The exact inverse against PROJ's inverse, like with like: both iterate to
// the GPS point whose forward shift gives the Mas point.  Per point, on the
// Mas images of the same points (the grid API's convert on one thread, PROJ's
// proj_trans per point on the NTv2 export); and the whole commands,
// `dravin convert -I --exact` against `cct -I`, are in command_bench.cpp.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "dravin_grid.h"

#if defined(DRAVIN_BENCH_PROJ)
#include "proj_shift.h"
#endif

namespace bench {
namespace {

constexpr std::size_t kPoints = std::size_t{1} << 18;

struct MasColumns {
    std::vector<double> x, y;
};

// One grid object per layout, closed at exit.
struct OpenGrids {
    std::map<std::string, DravinGrid *> grids;
    ~OpenGrids()
    {
        for (auto &[name, grid] : grids)
            dravin_grid_close(grid);
    }
};

DravinGrid *grid(const GridLayout &g)
{
    static OpenGrids open;
    auto it = open.grids.find(g.name);
    if (it == open.grids.end()) {
        int failure = 0;
        DravinGrid *d = dravin_grid_open(gridFile(g).c_str(), &failure);
        if (d == nullptr)
            throw std::runtime_error(std::string("cannot open ") + gridFile(g) + ": " + dravin_failure_text(failure));
        it = open.grids.emplace(g.name, d).first;
    }
    return it->second;
}

// The Mas images of the benchmark's points, at random or along a track.
const MasColumns &masPoints(const GridLayout &g, bool track)
{
    static std::map<std::string, MasColumns> sets;
    const std::string key = std::string(g.name) + (track ? "/track" : "/random");
    auto it = sets.find(key);
    if (it == sets.end()) {
        MasColumns c;
        for (const Point &p : track ? trackPoints(g, kPoints) : randomPoints(g, kPoints)) {
            c.x.push_back(p.x);
            c.y.push_back(p.y);
        }
        dravin_grid_to_mas(grid(g), c.x.size(), c.x.data(), 8, c.y.data(), 8, c.x.data(), 8, c.y.data(), 8, 1);
        it = sets.emplace(key, std::move(c)).first;
    }
    return it->second;
}

void exactInverse(benchmark::State &state, const GridLayout *g, bool track)
{
    const MasColumns &m = masPoints(*g, track);
    const std::size_t n = m.x.size();
    std::vector<double> gx(n), gy(n);
    std::vector<signed char> status(n);
    for (auto _ : state) {
        dravin_grid_convert(grid(*g), DRAVIN_TO_GPS_EXACT, 0, n, m.x.data(), 8, m.y.data(), 8, gx.data(), 8,
                            gy.data(), 8, status.data(), 1, 1);
        benchmark::DoNotOptimize(gx.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

#if defined(DRAVIN_BENCH_PROJ)
void projInverse(benchmark::State &state, const GridLayout *g, bool track)
{
    const MasColumns &m = masPoints(*g, track);
    // PROJ takes tens of microseconds a point on the large grid.
    const std::size_t n = g == &kLarge ? std::size_t{1} << 12 : m.x.size();
    PJ *p = projShift(*g);
    benchmark::DoNotOptimize(proj_trans(p, PJ_INV, proj_coord(m.x[0], m.y[0], 0, 0)));
    for (auto _ : state)
        for (std::size_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(proj_trans(p, PJ_INV, proj_coord(m.x[i], m.y[i], 0, 0)));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
#endif

}  // namespace

void registerInverseBenchmarks()
{
    for (const GridLayout *g : {&kCacheResident, &kLarge})
        for (bool track : {false, true}) {
            const std::string where = std::string("/") + g->name + (track ? "/track" : "/random");
            benchmark::RegisterBenchmark(("exact_inverse" + where).c_str(), exactInverse, g, track)->UseRealTime();
#if defined(DRAVIN_BENCH_PROJ)
            benchmark::RegisterBenchmark(("proj_inv_of_mas" + where).c_str(), projInverse, g, track)->UseRealTime();
#endif
        }
}

}  // namespace bench
