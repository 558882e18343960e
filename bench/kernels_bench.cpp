// Each of the grid API's kernels this processor runs, forced in turn on the
// same points in the same process: time per point on the cache-resident
// grid and on the large one, each kernel against the AVX2 one.  The best of
// seven rounds, the kernels taking turns in each, so that the machine's
// load falls on all alike.
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch.h"
#include "bench_data.h"
#include "grid_loader.h"
#include "offset_grid.h"

namespace {

using dravin::grid_api::Kernel;

double secondsFor(const dravin::OffsetGrid &g, Kernel k, const dravin::grid_api::PointArrays &a, std::size_t n)
{
    const auto start = std::chrono::steady_clock::now();
    dravin::grid_api::convertPoints(g, dravin::grid_api::Direction::toMas, k, a, 0, n);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main()
{
    constexpr std::size_t n = std::size_t{1} << 20;
    std::printf("%-28s %10s   %s\n", "kernel, grid", "ns/point", "against avx2");
    for (const bench::GridLayout *layout : {&bench::kCacheResident, &bench::kLarge}) {
        dravin::OffsetGrid grid{};
        if (!dravin::succeeded(dravin::loadGridFromFile(bench::gridFile(*layout).c_str(), &grid))) {
            std::fprintf(stderr, "cannot load %s\n", bench::gridFile(*layout).c_str());
            return 1;
        }
        std::vector<double> x, y, outX(n), outY(n);
        for (const bench::Point &p : bench::randomPoints(*layout, n)) {
            x.push_back(p.x);
            y.push_back(p.y);
        }
        const dravin::grid_api::PointArrays a = {
            reinterpret_cast<const char *>(x.data()), 8, reinterpret_cast<const char *>(y.data()), 8,
            reinterpret_cast<char *>(outX.data()),    8, reinterpret_cast<char *>(outY.data()),    8};
        std::map<Kernel, double> best;
        for (int round = 0; round < 7; ++round)
            for (Kernel k : {Kernel::scalar, Kernel::avx2, Kernel::avx512}) {
                if (!dravin::grid_api::kernelAvailable(k))
                    continue;
                const double s = secondsFor(grid, k, a, n);
                if (best.count(k) == 0 || s < best[k])
                    best[k] = s;
            }
        for (const auto &[k, s] : best) {
            const std::string name = std::string(dravin::grid_api::kernelName(k)) + ", " + layout->name;
            if (best.count(Kernel::avx2))
                std::printf("%-28s %10.2f   %.2fx its time\n", name.c_str(), s / n * 1e9, s / best[Kernel::avx2]);
            else
                std::printf("%-28s %10.2f\n", name.c_str(), s / n * 1e9);
        }
        dravin::releaseGrid(&grid);
    }
    return 0;
}
