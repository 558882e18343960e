// A national grid of nested subgrids as a grid set: its import (read,
// plan, records through the set's checks, fidelity) and a conversion on
// it against one lattice, the set's top-level subgrid imported alone, on
// the same points (random over that subgrid, 1.6% of them in its
// children).  The NTv2 file is the tests' national fixture:
//
//   dravin_write_ntv2_fixture national.gsb national
//   dravin_set_bench --national=national.gsb --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
//
// The table at the end gives the conversion's time per point beside the
// single lattice's (the medians of the repetitions, which the interleaving
// spreads over the same stretch of the machine's load), the import's time
// and its output against the source.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "defined_area.h"
#include "dravin_grid.h"
#include "grid_import.h"
#include "grid_loader.h"
#include "grid_set.h"
#include "grid_tag.h"

namespace {

namespace imp = dravin::import;

// One set of data, built once by loaded(), serves the conversion benchmarks: the national grid as
// a set, its first subgrid as a lattice of its own, and one list of random points. perPoint times
// the library's functions point by point and apiConvert the array call, while importNational
// repeats the import from the file and does not touch that data. Table watches the results go by,
// keeps a time per benchmark name and prints the ratios at the end. The path below must be filled
// in before the benchmarks run, since the data is read from it when the first conversion benchmark
// starts.
std::string gNational;

// Keeps the importer's output in memory, so the import benchmark's time has no writing of a result
// file in it, and loaded() can open the bytes directly.
class Bytes : public imp::GridSink {
public:
    bool open(std::int64_t n) override
    {
        // Reserving changes the capacity but not the length, so bytes.size() counts what write()
        // has really appended.
        bytes.reserve(static_cast<std::size_t>(n));
        return true;
    }
    bool write(const unsigned char *data, std::size_t n) override
    {
        bytes.insert(bytes.end(), data, data + n);
        return true;
    }
    bool commit() override { return true; }
    std::string error() const override { return ""; }
    std::vector<unsigned char> bytes;
};

// What the conversion benchmarks share. single, tag and area belong together: the area is made
// from the other two.
struct Loaded {
    imp::SourceGrid source;
    dravin::GridSet set{};
    dravin::OffsetGrid single{};
    dravin::GridTag tag{};
    dravin::DefinedArea area{};
    DravinGrid *setHandle = nullptr, *singleHandle = nullptr;  // the same two through the grid API
    std::vector<double> x, y;
    std::int64_t setBytes = 0, sourceBytes = 0;
    // Set as the last step of loaded(); while it is false the other members may be half filled, so
    // a benchmark tests it before using them.
    bool ok = false;
};

// The set, and the top-level subgrid alone as one lattice.
Loaded &loaded()
{
    static Loaded l;
    static bool tried = false;
    if (tried)
        return l;
    // Set before the work, so a load that fails is not tried again: later calls get the same
    // object with ok still false.
    tried = true;
    if (!imp::readSourcePath(gNational, &l.source, imp::ReadLimits(), &l.sourceBytes).ok())
        return l;
    // The importer takes its source from the summary. It gets a copy, because l.source is needed
    // again below for the first subgrid.
    imp::ImportSummary sum;
    sum.source = l.source;
    Bytes set;
    // A file that imports as a single lattice is turned down too, as there would be no set to
    // compare.
    if (!imp::importRead(imp::ImportOptions(), &set, &sum).ok() || !sum.isSet)
        return l;
    l.setBytes = static_cast<std::int64_t>(set.bytes.size());
    bool isSet = false;
    dravin::OffsetGrid none{};
    if (!dravin::succeeded(
            dravin::loadGridOrSetFromMemory(set.bytes.data(), set.bytes.size(), &none, nullptr, &l.set, &isSet)))
        return l;

    // A source of the same format with one subgrid in it; it has to come out as a plain grid,
    // hence the test that isSet is false.
    imp::ImportSummary alone;
    alone.source.format = l.source.format;
    alone.source.subgrids = {l.source.subgrids[0]};
    Bytes single;
    if (!imp::importRead(imp::ImportOptions(), &single, &alone).ok() || alone.isSet)
        return l;
    // The load fills the header and the tag is decoded from it, so the order of the two calls in
    // the condition matters.
    unsigned char header[dravin::kHeaderSize];
    if (!dravin::succeeded(dravin::loadGridFromMemory(single.bytes.data(), single.bytes.size(), &l.single, header)) ||
        !dravin::decodeGridTag(header, &l.tag))
        return l;
    l.area = dravin::definedArea(l.single, &l.tag);
    // Opened from the same bytes as the set and the lattice above, so the API benchmarks and the
    // direct ones convert on the same grids.
    l.setHandle = dravin_grid_open_memory(set.bytes.data(), set.bytes.size(), nullptr);
    l.singleHandle = dravin_grid_open_memory(single.bytes.data(), single.bytes.size(), nullptr);
    if (l.setHandle == nullptr || l.singleHandle == nullptr)
        return l;

    const imp::Subgrid &top = l.source.subgrids[0];
    // A fixed seed, so that runs of one build get the same points and their times can be compared.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> rx(top.west, top.east()), ry(top.south, top.north());
    // The shift binds tighter than the comparison: the loop makes 2^20 = 1,048,576 points.
    for (int i = 0; i < 1 << 20; ++i) {
        l.x.push_back(rx(rng));
        l.y.push_back(ry(rng));
    }
    l.ok = true;
    return l;
}

template <class Convert>
void perPoint(benchmark::State &state, const Convert &convert)
{
    // Called ahead of the timing loop: the first benchmark to get here pays for the load, but not
    // in its measured time.
    Loaded &l = loaded();
    if (!l.ok) {
        state.SkipWithError(("no national grid set: --national=" + gNational).c_str());
        return;
    }
    double sum = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < l.x.size(); ++i) {
            // Latitude order: y goes before x, as in the lambdas in main. Adding up the results
            // gives the compiler a reason to keep the conversions.
            const dravin::AreaPoint p = convert(l, l.y[i], l.x[i]);
            sum += p.point.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Gives the items_per_second counter, from which Table works out the time per point.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(l.x.size()));
}

// One call of dravin_grid_convert over all the points, on one thread.
void apiConvert(benchmark::State &state, bool onSet, int direction, unsigned flags)
{
    Loaded &l = loaded();
    if (!l.ok) {
        state.SkipWithError(("no national grid set: --national=" + gNational).c_str());
        return;
    }
    // Allocated once outside the loop, so the rounds time the conversion and not the allocation.
    std::vector<double> ox(l.x.size()), oy(l.x.size());
    for (auto _ : state) {
        // The 8s are the steps in bytes from one double to the next. No status column is asked
        // for, hence the null pointer with step 0.
        dravin_grid_convert(onSet ? l.setHandle : l.singleHandle, direction, flags, l.x.size(), l.x.data(), 8,
                            l.y.data(), 8, ox.data(), 8, oy.data(), 8, nullptr, 0, 1);
        benchmark::DoNotOptimize(ox.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(l.x.size()));
}

// The array calls timed on the set and on one lattice.
const struct {
    // main adds "/set" or "/single_lattice" to this name and Finalize looks the times up under the
    // same two names, so the endings must agree.
    const char *name;
    int direction;
    unsigned flags;
} kApiCalls[] = {
    {"grid_convert_to_mas", DRAVIN_TO_MAS, 0},
    {"grid_convert_to_gps", DRAVIN_TO_GPS, 0},
    {"grid_convert_to_mas_frame", DRAVIN_TO_MAS, DRAVIN_FRAME},
};

// The goal for a conversion on the set: at most this many times one
// lattice's time.
constexpr double kSetGoal = 1.3;

// Reads the file anew in each round, with a fresh summary and sink, so reading is part of the
// time.
void importNational(benchmark::State &state)
{
    for (auto _ : state) {
        imp::ImportSummary sum;
        std::int64_t read = 0;
        Bytes out;
        if (!imp::readSourcePath(gNational, &sum.source, imp::ReadLimits(), &read).ok() ||
            !imp::importRead(imp::ImportOptions(), &out, &sum).ok()) {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError(("the national grid does not import: " + gNational).c_str());
            return;
        }
        state.counters["set_MB"] = static_cast<double>(out.bytes.size()) / 1e6;
        state.counters["source_MB"] = static_cast<double>(read) / 1e6;
    }
}

// ReportRuns is called as results come in and Finalize once after them; between the two, the
// figures wait in the maps under the benchmark's name.
class Table : public benchmark::ConsoleReporter {
public:
    // Each benchmark's time a point: the median of its repetitions where
    // there are several, else its one run.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median)
                continue;
            // The bare name as registered, without endings such as "/iterations:3" or "/real_time"
            // that the console shows, so the comparisons with plain names below hold.
            const std::string name = r.run_name.function_name;
            // Once a median is stored, a single run may not replace it; until then a later run
            // overwrites an earlier one.
            if (!median && medians_.count(name) != 0)
                continue;
            if (median)
                medians_.insert(name);
            const auto items = r.counters.find("items_per_second");
            // From a rate to a time: 2e8 points a second give 1e9 / 2e8 = 5 ns a point. The import
            // sets no item count and is passed over here.
            if (items != r.counters.end())
                nsPerPoint_[name] = 1e9 / items->second.value;
            if (name == "import_national") {
                // In the unit the benchmark was registered with, milliseconds, and per round. The
                // two counters exist because runs with an error were skipped above.
                importMs_ = r.GetAdjustedRealTime();
                setMB_ = r.counters.at("set_MB").value;
                sourceMB_ = r.counters.at("source_MB").value;
            }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A name without an entry, as when a filter left the benchmark out, reads as 0 here, and
        // its ratio means nothing.
        const double set = nsPerPoint_["set_to_mas"], single = nsPerPoint_["single_lattice_to_mas"];
        std::printf("\nset_to_mas %.2f ns a point, single_lattice_to_mas %.2f ns: %.2f times the single lattice's "
                    "time\n",
                    set, single, set / single);
        for (const auto &call : kApiCalls) {
            const std::string name = call.name;
            const double apiSet = nsPerPoint_[name + "/set"], apiSingle = nsPerPoint_[name + "/single_lattice"];
            // The goal is printed beside the ratio for the reader; missing it does not change the
            // exit code.
            std::printf("%s/set %.2f ns a point, %s/single_lattice %.2f ns: %.2f times (goal %.2f)\n",
                        call.name, apiSet, call.name, apiSingle, apiSet / apiSingle, kSetGoal);
        }
        const double exact = nsPerPoint_["set_to_gps_exact"], singleExact = nsPerPoint_["single_lattice_to_gps_exact"];
        std::printf("set_to_gps_exact %.2f ns a point, single_lattice_to_gps_exact %.2f ns: %.2f times\n", exact,
                    singleExact, exact / singleExact);
        std::printf("import_national %.0f ms: %.1f MB of NTv2 to a set of %.1f MB, %.2f times the source\n",
                    importMs_, sourceMB_, setMB_, setMB_ / sourceMB_);
    }

private:
    std::map<std::string, double> nsPerPoint_;
    std::set<std::string> medians_;
    // NAN, so that a run without the import prints nan and not a believable zero.
    double importMs_ = NAN, setMB_ = NAN, sourceMB_ = NAN;
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken its own options out of argv. The 11 is the length of
    // "--national="; if the option is repeated, the last one counts.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--national=", 11) == 0)
            gNational = argv[i] + 11;
    benchmark::RegisterBenchmark("set_to_mas", [](benchmark::State &s) {
        perPoint(s, [](const Loaded &l, double y, double x) { return dravin::setToMas(l.set, y, x); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("single_lattice_to_mas", [](benchmark::State &s) {
        perPoint(s, [](const Loaded &l, double y, double x) { return dravin::toMasInArea(l.area, y, x); });
    })->Unit(benchmark::kMillisecond);
    // The inverse benchmarks get the same coordinates as the forward ones, taken as Mas points
    // without being converted first.
    benchmark::RegisterBenchmark("set_to_gps_exact", [](benchmark::State &s) {
        perPoint(s, [](const Loaded &l, double y, double x) { return dravin::setToGpsExact(l.set, y, x); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("single_lattice_to_gps_exact", [](benchmark::State &s) {
        perPoint(s, [](const Loaded &l, double y, double x) { return dravin::toGpsExactInArea(l.area, y, x); });
    })->Unit(benchmark::kMillisecond);
    // The lambda runs long after this loop: call may be held by reference because it names an
    // element of the static table, while onSet is a loop variable and is copied.
    for (const auto &call : kApiCalls)
        for (const bool onSet : {true, false})
            benchmark::RegisterBenchmark((std::string(call.name) + (onSet ? "/set" : "/single_lattice")).c_str(),
                                         [&call, onSet](benchmark::State &s) {
                                             apiConvert(s, onSet, call.direction, call.flags);
                                         })
                ->Unit(benchmark::kMillisecond);
    // Three rounds whatever they take, timed by the wall clock, so waiting for the file counts.
    benchmark::RegisterBenchmark("import_national", importNational)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    Table table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
