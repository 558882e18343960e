// The call the bindings make, dravin_grid_convert in the defined area, on
// a real grid imported as `dravin import` imports it: against the frame's
// answer of the same grid (dravin_grid_to_mas), against PROJ's own array
// call on the source grid itself, and on 1 to 8 threads.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_grid_state.h"
#include "dravin_grid.h"
#include "dravin_import.h"

#if defined(DRAVIN_BENCH_PROJ)
#include "proj_shift.h"
#endif

namespace bench {
namespace {

// PROJ's copy of the German NTv2 grid, where Debian's proj-data puts it.
const char kSource[] = "/usr/share/proj/BETA2007.gsb";

constexpr std::size_t kPoints = std::size_t{1} << 20;
constexpr std::size_t kManyPoints = 10000000;

struct Imported {
    DravinGrid *grid = nullptr;
    DravinGridArea area = {};
    std::vector<double> x, y;  // kManyPoints, uniform over the source's extent
    std::string failure;
    ~Imported() { dravin_grid_close(grid); }
};

// The source imported with the defaults into the temporary directory, once.
const Imported &imported()
{
    static Imported im;
    static bool tried = false;
    if (tried)
        return im;
    tried = true;
    const char *tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/bench-BETA2007.grid";
    char message[512];
    const int code = dravin_import_file(kSource, path.c_str(), nullptr, nullptr, message, sizeof message);
    if (code != DRAVIN_IMPORT_OK) {
        im.failure = std::string("cannot import ") + kSource + ": " + message;
        return im;
    }
    int failure = 0;
    im.grid = dravin_grid_open(path.c_str(), &failure);
    std::remove(path.c_str());
    if (im.grid == nullptr) {
        im.failure = std::string("cannot open the imported grid: ") + dravin_status_text(failure);
        return im;
    }
    dravin_grid_area(im.grid, &im.area, sizeof im.area);
    std::mt19937_64 rng(20261230);
    std::uniform_real_distribution<double> ux(im.area.west, im.area.east), uy(im.area.south, im.area.north);
    im.x.resize(kManyPoints);
    im.y.resize(kManyPoints);
    for (std::size_t i = 0; i < kManyPoints; ++i) {
        im.x[i] = ux(rng);
        im.y[i] = uy(rng);
    }
    return im;
}

// The kernel the library picks on this processor, as the label.
const char *kernelLabel()
{
    const char *forced = std::getenv("DRAVIN_GRID_KERNEL");
    if (forced != nullptr && *forced != '\0')
        return forced;
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
        return "avx512";
    if (__builtin_cpu_supports("avx2"))
        return "avx2";
#endif
    return "scalar";
}

enum class Call { toMas, convert, convertWithStatus };

void importedArray(benchmark::State &state, Call call, std::size_t count, int threads)
{
    const Imported &im = imported();
    if (im.grid == nullptr) {
        state.SkipWithError(im.failure.c_str());
        return;
    }
    std::vector<double> outX(count), outY(count);
    std::vector<signed char> status(call == Call::convertWithStatus ? count : 0);
    for (auto _ : state) {
        if (call == Call::toMas)
            dravin_grid_to_mas(im.grid, count, im.x.data(), 8, im.y.data(), 8, outX.data(), 8, outY.data(), 8,
                               threads);
        else
            dravin_grid_convert(im.grid, DRAVIN_TO_MAS, 0, count, im.x.data(), 8, im.y.data(), 8, outX.data(), 8,
                                outY.data(), 8, status.empty() ? nullptr : status.data(), 1, threads);
        benchmark::DoNotOptimize(outX.data());
        benchmark::ClobberMemory();
    }
    double load[1] = {-1};
    state.counters["load"] = getloadavg(load, 1) == 1 ? load[0] : -1;  // on a shared machine
    state.SetLabel(kernelLabel());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

#if defined(DRAVIN_BENCH_PROJ)
// PROJ on the source itself, in place; the copy back each round is timed
// too, and is a small part of PROJ's time.
void projImported(benchmark::State &state)
{
    const Imported &im = imported();
    if (im.grid == nullptr) {
        state.SkipWithError(im.failure.c_str());
        return;
    }
    PJ *p = projShiftOn(kSource);
    const std::size_t count = kPoints;
    std::vector<double> x(count), y(count);
    for (auto _ : state) {
        std::copy(im.x.begin(), im.x.begin() + count, x.begin());
        std::copy(im.y.begin(), im.y.begin() + count, y.begin());
        proj_trans_generic(p, PJ_FWD, x.data(), sizeof(double), count, y.data(), sizeof(double), count, nullptr, 0,
                           0, nullptr, 0, 0);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
#endif

double smallest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

}  // namespace

void registerAreaBenchmarks()
{
    benchmark::RegisterBenchmark("imported/grid_to_mas/1_thread", importedArray, Call::toMas, kPoints, 1)
        ->UseRealTime();
    benchmark::RegisterBenchmark("imported/grid_convert/1_thread", importedArray, Call::convert, kPoints, 1)
        ->UseRealTime();
    benchmark::RegisterBenchmark("imported/grid_convert_status/1_thread", importedArray, Call::convertWithStatus,
                                 kPoints, 1)
        ->UseRealTime();
#if defined(DRAVIN_BENCH_PROJ)
    benchmark::RegisterBenchmark("imported/proj_trans_generic", projImported)->UseRealTime();
#endif
    // Seven rounds each, the best and the median kept.
    const int most = static_cast<int>(std::thread::hardware_concurrency());
    for (int threads = 1; threads <= 8 && threads <= most; threads *= 2)
        benchmark::RegisterBenchmark(("imported/grid_convert_10M/threads:" + std::to_string(threads)).c_str(),
                                     importedArray, Call::convertWithStatus, kManyPoints, threads)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(7)
            ->ComputeStatistics("min", smallest);
}

}  // namespace bench
