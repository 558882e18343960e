#include "command_bench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sched.h>
#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include "bench_data.h"

namespace bench {
namespace {

std::string gTool;                      // the dravin tool, when given
long long gPoints = 10 * 1000 * 1000;   // lines of the points file

// One point a line, "x y" in degrees (longitude first), over the
// cache-resident grid, nine decimals.
const std::string &pointsFile()
{
    static const std::string path = [] {
        const std::string p = scratchDir() + "/points.txt";
        std::FILE *f = std::fopen(p.c_str(), "w");
        if (f == nullptr) {
            std::perror(p.c_str());
            std::exit(1);
        }
        const std::vector<Point> points = randomPoints(kCacheResident, static_cast<std::size_t>(gPoints));
        for (const Point &q : points)
            std::fprintf(f, "%.9f %.9f\n", q.x, q.y);
        std::fclose(f);
        return p;
    }();
    return path;
}

double fileBytes(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

std::string quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs command with the points file as its input and its output thrown
// away; the rate is the points file's bytes over the wall time.  The file
// was just written, so every command reads it from the page cache.
void runCommand(benchmark::State &state, std::string (*command)())
{
    const std::string input = pointsFile();
    const std::string line = command() + " < " + quoted(input) + " > /dev/null";
    for (auto _ : state)
        if (std::system(line.c_str()) != 0)
            state.SkipWithError(("failed: " + line).c_str());
    state.counters["MB_per_s"] = benchmark::Counter(fileBytes(input) / 1e6 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * gPoints);
}

std::string catCommand()
{
    return "cat";
}

// Both write nine decimals; cct's z and t are fixed at zero.
std::string cctCommand()
{
    return "PROJ_NETWORK=OFF cct -d 9 -z 0 -t 0 +proj=hgridshift +grids=" + quoted(ntv2File(kCacheResident));
}

std::string dravinCommand()
{
    return quoted(gTool) + " convert -d 9 -g " + quoted(gridFile(kCacheResident));
}

// The inverse both ways iterate: cct's -I on hgridshift, convert's exact.
std::string cctInverseCommand()
{
    return "PROJ_NETWORK=OFF cct -I -d 9 -z 0 -t 0 +proj=hgridshift +grids=" + quoted(ntv2File(kCacheResident));
}

std::string dravinExactCommand()
{
    return quoted(gTool) + " convert -I --exact -d 9 -g " + quoted(gridFile(kCacheResident));
}

// A command held to one processor, the first this process may run on, as
// cat and cct run on one.
std::string onOneCore(const std::string &command)
{
    int first = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        while (first < CPU_SETSIZE - 1 && !CPU_ISSET(first, &set))
            ++first;
    return "taskset -c " + std::to_string(first) + " " + command;
}

std::string dravinOneCoreCommand()
{
    return onOneCore(dravinCommand());
}

std::string dravinExactOneCoreCommand()
{
    return onOneCore(dravinExactCommand());
}

bool takeArgument(const char *arg, const char *name, std::string *value)
{
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=')
        return false;
    *value = arg + n + 1;
    return true;
}

}  // namespace

bool registerCommandBenchmarks(int *argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        std::string value;
        if (takeArgument(argv[i], "--dravin_tool", &value)) {
            gTool = value;
        } else if (takeArgument(argv[i], "--command_points", &value)) {
            gPoints = std::atoll(value.c_str());
            if (gPoints <= 0) {
                std::fprintf(stderr, "--command_points wants a positive count\n");
                return false;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;

    auto add = [](const char *name, std::string (*command)()) {
        benchmark::RegisterBenchmark(name, runCommand, command)
            ->Iterations(1)
            ->Repetitions(3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("convert/cat", catCommand);
    if (std::system("command -v cct >/dev/null 2>&1") == 0) {
        add("convert/cct", cctCommand);
        add("convert_inverse/cct", cctInverseCommand);
    }
    if (!gTool.empty()) {
        add("convert/dravin", dravinCommand);
        add("convert_inverse/dravin_exact", dravinExactCommand);
        if (std::system("command -v taskset >/dev/null 2>&1") == 0) {
            add("convert/dravin_one_core", dravinOneCoreCommand);
            add("convert_inverse/dravin_exact_one_core", dravinExactOneCoreCommand);
        }
    }
    return true;
}

}  // namespace bench
