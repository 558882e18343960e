// Time per point of the grid API's array conversion, on the grid held in
// cache and on the large one, on one thread and on several; against PROJ's
// own array call, proj_trans_generic, on the NTv2 export of the same grid
// for the same points.  getMas per call is in conversions_bench.cpp.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "bench_grid_state.h"
#include "dravin_grid.h"

#if defined(DRAVIN_BENCH_PROJ)
#include "proj_shift.h"
#endif

namespace bench {
namespace {

// Points as a caller's two columns, x and y.
struct Columns {
    std::vector<double> x, y;
};

const Columns &columns(const GridLayout &g, std::size_t count)
{
    static std::map<std::string, Columns> sets;
    const std::string key = std::string(g.name) + "/" + std::to_string(count);
    auto it = sets.find(key);
    if (it == sets.end()) {
        Columns c;
        for (const Point &p : randomPoints(g, count)) {
            c.x.push_back(p.x);
            c.y.push_back(p.y);
        }
        it = sets.emplace(key, std::move(c)).first;
    }
    return it->second;
}

// One grid object per layout, closed at exit.
struct OpenGrids {
    std::map<std::string, DravinGrid *> grids;
    ~OpenGrids()
    {
        for (auto &[name, grid] : grids)
            dravin_grid_close(grid);
    }
};

DravinGrid *openGrid(const GridLayout &g)
{
    static OpenGrids open;
    auto it = open.grids.find(g.name);
    if (it == open.grids.end()) {
        int failure = 0;
        DravinGrid *grid = dravin_grid_open(gridFile(g).c_str(), &failure);
        if (grid == nullptr)
            throw std::runtime_error(std::string("cannot open ") + gridFile(g) + ": " + dravin_failure_text(failure));
        it = open.grids.emplace(g.name, grid).first;
    }
    return it->second;
}

// As many points as the getMas benchmark takes, and ten million for the
// thread counts.
constexpr std::size_t kPoints = std::size_t{1} << 20;
constexpr std::size_t kManyPoints = 10000000;

// The machine's load over the last minute, as the kernel counts it: on a
// shared machine the thread figures depend on it.
double machineLoad()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void arrayToMas(benchmark::State &state, const GridLayout *g, std::size_t count, int threads)
{
    const Columns &c = columns(*g, count);
    DravinGrid *grid = openGrid(*g);
    std::vector<double> outX(count), outY(count);
    for (auto _ : state) {
        dravin_grid_to_mas(grid, count, c.x.data(), 8, c.y.data(), 8, outX.data(), 8, outY.data(), 8, threads);
        benchmark::DoNotOptimize(outX.data());
        benchmark::ClobberMemory();
    }
    state.counters["load"] = machineLoad();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

// The points in as many equal parts, each converted on a thread of its own
// with one thread a call, and each part's time kept: the slowest against
// the fastest shows how unevenly the machine serves the threads.
void staticParts(benchmark::State &state, const GridLayout *g, std::size_t count, int parts)
{
    const Columns &c = columns(*g, count);
    DravinGrid *grid = openGrid(*g);
    std::vector<double> outX(count), outY(count);
    std::vector<double> seconds(static_cast<std::size_t>(parts));
    double fastest = 0, slowest = 0, rounds = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        const std::size_t per = (count + parts - 1) / parts;
        for (int p = 0; p < parts; ++p)
            threads.emplace_back([&, p] {
                const std::size_t first = std::min(count, per * p), n = std::min(per, count - first);
                const auto start = std::chrono::steady_clock::now();
                dravin_grid_to_mas(grid, n, c.x.data() + first, 8, c.y.data() + first, 8, outX.data() + first, 8,
                                   outY.data() + first, 8, 1);
                seconds[p] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
        for (std::thread &t : threads)
            t.join();
        fastest += *std::min_element(seconds.begin(), seconds.end());
        slowest += *std::max_element(seconds.begin(), seconds.end());
        ++rounds;
        benchmark::DoNotOptimize(outX.data());
        benchmark::ClobberMemory();
    }
    state.counters["fastest_part_ms"] = fastest / rounds * 1e3;
    state.counters["slowest_part_ms"] = slowest / rounds * 1e3;
    state.counters["load"] = machineLoad();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

double smallest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

#if defined(DRAVIN_BENCH_PROJ)
// PROJ converts in place; the copy back into the columns each round is
// timed too, and is a small part of PROJ's time.
void projArray(benchmark::State &state, const GridLayout *g)
{
    const Columns &c = columns(*g, kPoints);
    const std::size_t count = g == &kLarge ? std::size_t{1} << 14 : c.x.size();
    PJ *p = projShift(*g);
    std::vector<double> x(c.x.begin(), c.x.begin() + count), y(c.y.begin(), c.y.begin() + count);
    for (auto _ : state) {
        std::copy(c.x.begin(), c.x.begin() + count, x.begin());
        std::copy(c.y.begin(), c.y.begin() + count, y.begin());
        proj_trans_generic(p, PJ_FWD, x.data(), sizeof(double), count, y.data(), sizeof(double), count, nullptr, 0,
                           0, nullptr, 0, 0);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
#endif

}  // namespace

void registerGridApiBenchmarks()
{
    for (const GridLayout *g : {&kCacheResident, &kLarge}) {
        const std::string where = std::string("/") + g->name + "/random";
        benchmark::RegisterBenchmark(("grid_to_mas" + where + "/1_thread").c_str(), arrayToMas, g, kPoints, 1)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("grid_to_mas" + where + "/all_threads").c_str(), arrayToMas, g, kPoints, 0)
            ->UseRealTime();
#if defined(DRAVIN_BENCH_PROJ)
        benchmark::RegisterBenchmark(("proj_trans_generic" + where).c_str(), projArray, g)->UseRealTime();
#endif
    }
    // Seven rounds each, the best and the median kept.
    const int most = static_cast<int>(std::thread::hardware_concurrency());
    for (int threads = 1; threads <= 8 && threads <= most; threads *= 2)
        benchmark::RegisterBenchmark(("grid_to_mas_10M/cache-resident/threads:" + std::to_string(threads)).c_str(),
                                     arrayToMas, &kCacheResident, kManyPoints, threads)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(7)
            ->ComputeStatistics("min", smallest);
    if (most >= 8)
        benchmark::RegisterBenchmark("grid_to_mas_10M/cache-resident/static_parts:8", staticParts, &kCacheResident,
                                     kManyPoints, 8)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(7)
            ->ComputeStatistics("min", smallest);
}

}  // namespace bench
