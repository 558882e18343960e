// Throughput of the conversions on the bundled demo grid, against two
// baselines measured in the same run: the call with no offset to apply (a
// point outside the grid) and the plain loop over the points.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "dravin.h"

namespace {

struct Point {
    double y, x;
};

// Points spread over the grid so that neither branch prediction nor the
// cache sees the same cell twice in a row.
std::vector<Point> spreadPoints(double y0, double y1, double x0, double x1)
{
    std::vector<Point> points;
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 4096; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double a = static_cast<double>(state >> 11) / 9007199254740992.0;
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double b = static_cast<double>(state >> 11) / 9007199254740992.0;
        points.push_back({y0 + (y1 - y0) * a, x0 + (x1 - x0) * b});
    }
    return points;
}

bool loadDemoGrid()
{
    static const bool loaded = LoadFile(DRAVIN_DEMO_GRID) == 1;
    return loaded;
}

template <GeoPoint (*Convert)(double, double)>
void run(benchmark::State &state, const std::vector<Point> &points)
{
    if (!loadDemoGrid()) {
        state.SkipWithError("demo grid did not load");
        return;
    }
    for (auto _ : state)
        for (const Point &p : points)
            benchmark::DoNotOptimize(Convert(p.y, p.x));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

const std::vector<Point> kInside = spreadPoints(50.0, 52.75, 10.0, 13.75);
const std::vector<Point> kOutside = spreadPoints(20.0, 22.75, 30.0, 33.75);

void getMas_inside(benchmark::State &state) { run<getMas>(state, kInside); }
void getGPS_inside(benchmark::State &state) { run<getGPS>(state, kInside); }
void getMas_outside_baseline(benchmark::State &state) { run<getMas>(state, kOutside); }

void loop_baseline(benchmark::State &state)
{
    for (auto _ : state)
        for (const Point &p : kInside)
            benchmark::DoNotOptimize(GeoPoint{p.x, p.y});
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kInside.size()));
}

BENCHMARK(loop_baseline);
BENCHMARK(getMas_outside_baseline);
BENCHMARK(getMas_inside);
BENCHMARK(getGPS_inside);
BENCHMARK(getMas_inside)->Threads(4)->UseRealTime();

// Prints the usual table, then each benchmark's time per conversion as a
// multiple of the two baselines' from the same run: figures from one run on
// a shared machine compare, figures from two runs may not.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                nsPerItem_[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / static_cast<double>(kInside.size());
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double loop = nsPerItem_["loop_baseline"];
        const double outside = nsPerItem_["getMas_outside_baseline"];
        if (loop <= 0 || outside <= 0)
            return;
        std::printf("\n%-36s %10s %12s %14s\n", "per conversion", "ns", "x bare loop", "x no offset");
        for (const auto &[name, ns] : nsPerItem_)
            std::printf("%-36s %10.2f %12.1f %14.2f\n", name.c_str(), ns, ns / loop, ns / outside);
    }

private:
    std::map<std::string, double> nsPerItem_;
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
