// Runs the benchmarks and ends with one table: each measurement beside its
// baseline from the same run, and their ratio.  On a shared machine figures
// from one run compare; figures from two runs may not.  With repetitions the
// table takes the medians.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_grid_state.h"
#include "command_bench.h"

namespace {

struct Figures {
    double realTime = 0;  // per iteration, in the benchmark's time unit
    std::map<std::string, double> counters;
};

class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool best = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !best && !single)
                continue;
            Figures f;
            f.realTime = run.GetAdjustedRealTime();
            for (const auto &[name, counter] : run.counters)
                f.counters[name] = counter.value;
            // The best round's time under the name and "@min".
            figures_[run.run_name.function_name + (best ? "@min" : "")] = f;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %14s   %-32s %14s   %s\n", "measurement", "median", "baseline, same run", "median",
                    "ratio");
        for (const char *grid : {"cache-resident", "large"})
            for (const char *path : {"random", "track"}) {
                const std::string where = std::string("/") + grid + "/" + path;
                // getGPS is one lookup, as PROJ's forward shift is; PROJ's
                // inverse iterates, as the exact inverse does (below).
                perPoint("getMas" + where, "proj_fwd" + where);
                perPoint("getGPS" + where, "proj_fwd" + where);
            }
        perPoint("getMas_outside/cache-resident", "");
        // The exact inverse against PROJ's, which iterates too, on the same
        // Mas points.
        for (const char *grid : {"cache-resident", "large"})
            for (const char *path : {"random", "track"}) {
                const std::string where = std::string("/") + grid + "/" + path;
                perPoint("exact_inverse" + where, "proj_inv_of_mas" + where);
            }
        for (const char *grid : {"cache-resident", "large"}) {
            const std::string where = std::string("/") + grid + "/random";
            perPoint("grid_to_mas" + where + "/1_thread", "getMas" + where);
            perPoint("grid_to_mas" + where + "/1_thread", "proj_trans_generic" + where);
            perPoint("grid_to_mas" + where + "/all_threads", "grid_to_mas" + where + "/1_thread");
        }
        // The call the bindings make, in the defined area of a real grid
        // imported with the defaults: against the frame's answer of the same
        // grid, and against PROJ on the source itself.
        const std::string imported = "imported/";
        const double frame = nsPerPoint(imported + "grid_to_mas/1_thread");
        const double proj = nsPerPoint(imported + "proj_trans_generic");
        for (const char *call : {"grid_convert/1_thread", "grid_convert_status/1_thread"}) {
            const double t = nsPerPoint(imported + call);
            row(imported + call, t, "ns", "grid_to_mas/1_thread", frame, t / frame, "x its time (goal <= 1.1)");
            row(imported + call, t, "ns", "proj_trans_generic", proj, proj / t,
                "x faster (goal >= 35 AVX2, >= 50 AVX-512)");
        }
        // Each thread count's time against one thread's over that many: the
        // best of the seven rounds, then their medians, and the machine's
        // load during them.
        for (const std::string many : {"grid_to_mas_10M/cache-resident/", "imported/grid_convert_10M/"}) {
            for (const char *kind : {"@min", ""})
                for (int threads = 2; threads <= 8; threads *= 2) {
                    const std::string count = std::to_string(threads);
                    const std::string name = many + "threads:" + count + kind;
                    const std::string one = many + "threads:1" + kind;
                    const double share = time(one) / threads;
                    row(name, time(name), "ms", "threads:1" + std::string(kind) + ", a " + count + "th", share,
                        share / time(name), threads == 8 ? "of linear (goal >= 0.8)" : "of linear");
                }
            row(many + "threads:8, load", counter(many + "threads:8", "load"), "", "", NAN, NAN, "");
        }
        const std::string many = "grid_to_mas_10M/cache-resident/";
        // Each part on a thread of its own: the slowest part against the
        // fastest, which the chunks claimed at run time make up for.
        for (const char *kind : {"@min", ""}) {
            const std::string name = many + "static_parts:8" + kind;
            row(name + " slowest", counter(name, "slowest_part_ms"), "ms", "fastest part",
                counter(name, "fastest_part_ms"), counter(name, "slowest_part_ms") / counter(name, "fastest_part_ms"),
                "x the fastest");
        }
        const double load = time("LoadFile/large"), read = time("plain_read/large");
        row("LoadFile/large", load, "ms", "plain_read/large", read, load / read, "x the plain read's time");
        const double peak = counter("load_peak_memory/large", "peak_MB");
        const double arrays = counter("load_peak_memory/large", "arrays_MB");
        const double wide = counter("load_peak_memory/large", "arrays_at_32_B_MB");
        row("load_peak_memory/large", peak, "MiB", "arrays kept, 24 B a record", arrays, peak / arrays,
            "x the arrays");
        row("load_peak_memory/large", peak, "MiB", "arrays at 32 B a record", wide, peak / wide,
            "x the 32-byte arrays");
        // The tool's number text against the standard library's.
        for (const char *what : {"number_parse", "number_fixed_9", "number_shortest"}) {
            const std::string standard = std::string(what) + (what[7] == 'p' ? "/from_chars" : "/to_chars");
            perPoint(std::string(what) + "/tool", standard);
        }
        for (const char *tool : {"convert/dravin", "convert/dravin_one_core"}) {
            const double convert = counter(tool, "MB_per_s");
            for (const char *baseline : {"convert/cct", "convert/cat"}) {
                const double base = counter(baseline, "MB_per_s");
                row(tool, convert, "MB/s", baseline, base, convert / base, "x the baseline's rate");
            }
        }
        const double cctInverse = counter("convert_inverse/cct", "MB_per_s");
        for (const char *tool : {"convert_inverse/dravin_exact", "convert_inverse/dravin_exact_one_core"}) {
            const double exact = counter(tool, "MB_per_s");
            row(tool, exact, "MB/s", "convert_inverse/cct", cctInverse, exact / cctInverse, "x the baseline's rate");
        }
    }

private:
    double time(const std::string &name)
    {
        auto it = figures_.find(name);
        return it == figures_.end() ? NAN : it->second.realTime;
    }
    double counter(const std::string &name, const std::string &counterName)
    {
        auto it = figures_.find(name);
        if (it == figures_.end())
            return NAN;
        auto c = it->second.counters.find(counterName);
        return c == it->second.counters.end() ? NAN : c->second;
    }
    double nsPerPoint(const std::string &name)
    {
        const double perSecond = counter(name, "items_per_second");
        return perSecond > 0 ? 1e9 / perSecond : NAN;
    }
    void perPoint(const std::string &name, const std::string &baseline)
    {
        const double value = nsPerPoint(name), base = baseline.empty() ? NAN : nsPerPoint(baseline);
        row(name, value, "ns", baseline, base, base / value, "x faster");
    }
    // Rows whose measurement didn't run (filtered out) are left out, and so
    // is the ratio of a baseline that didn't.
    void row(const std::string &name, double value, const char *unit, const std::string &baseline, double base,
             double ratio, const char *meaning)
    {
        if (std::isnan(value))
            return;
        char baseText[32] = "", ratioText[64] = "";
        if (!std::isnan(base)) {
            std::snprintf(baseText, sizeof baseText, "%9.2f %-4s", base, unit);
            std::snprintf(ratioText, sizeof ratioText, "%.2f %s", ratio, meaning);
        }
        std::printf("%-34s %9.2f %-4s   %-32s %14s   %s\n", name.c_str(), value, unit, baseline.c_str(), baseText,
                    ratioText);
    }

    std::map<std::string, Figures> figures_;
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    bench::registerConversionBenchmarks();
    bench::registerLoadBenchmarks();
    bench::registerGridApiBenchmarks();
    bench::registerAreaBenchmarks();
    bench::registerInverseBenchmarks();
    bench::registerNumberTextBenchmarks();
    if (!bench::registerCommandBenchmarks(&argc, argv))
        return 1;
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
