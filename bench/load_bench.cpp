// LoadFile on the large grid against a plain read of the same file into a
// freshly allocated buffer of its size, and the peak memory of a load
// against the size of the arrays it keeps.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "bench_grid_state.h"
#include "dravin.h"

namespace bench {

namespace {

const GridLayout *gLoaded = nullptr;

// The loader's trace goes to standard error; while benchmarks run it goes
// nowhere, though it is still written.
class QuietTrace {
public:
    QuietTrace() : saved_(::dup(2))
    {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietTrace()
    {
        ::dup2(saved_, 2);
        ::close(saved_);
    }

private:
    int saved_;
};

long fileSize(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        throw std::runtime_error("cannot open " + path);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

void loadFile(benchmark::State &state, const GridLayout *g)
{
    const std::string &path = gridFile(*g);
    useGrid(*g);  // a grid was loaded before, as in a reload
    {
        QuietTrace quiet;
        for (auto _ : state)
            if (LoadFile(path.c_str()) != 1)
                state.SkipWithError("LoadFile failed");
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

void plainRead(benchmark::State &state, const GridLayout *g)
{
    const std::string &path = gridFile(*g);
    const long size = fileSize(path);
    for (auto _ : state) {
        std::FILE *f = std::fopen(path.c_str(), "rb");
        unsigned char *buffer = static_cast<unsigned char *>(std::malloc(static_cast<std::size_t>(size)));
        if (f == nullptr || buffer == nullptr ||
            std::fread(buffer, 1, static_cast<std::size_t>(size), f) != static_cast<std::size_t>(size))
            state.SkipWithError("plain read failed");
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
        if (f != nullptr)
            std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// Kilobytes of a line of /proc/self/status, such as VmRSS or VmHWM.
long statusKb(const char *field)
{
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return kb;
}

// The growth of the resident set from just before a reload to its peak
// during it, the previous grid still held: the new arrays and whatever the
// load needed besides, over the new arrays' own 24 bytes a record (8 for the
// float32 position, 16 for the offset), and beside the 32 bytes a record
// the arrays took when positions were doubles.
void loadPeakMemory(benchmark::State &state, const GridLayout *g)
{
    const std::string &path = gridFile(*g);
    useGrid(*g);
    const double arrays = 24.0 * static_cast<double>(recordCount(*g));
    double ratio = 0, peakMb = 0;
    QuietTrace quiet;
    for (auto _ : state) {
        const long before = statusKb("VmRSS");
        // Writing 5 sets the peak back to the present size.
        if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        if (LoadFile(path.c_str()) != 1)
            state.SkipWithError("LoadFile failed");
        const long peak = statusKb("VmHWM");
        peakMb = (peak - before) / 1024.0;
        ratio = (peak - before) * 1024.0 / arrays;
    }
    state.counters["peak_MB"] = peakMb;
    state.counters["arrays_MB"] = arrays / (1024.0 * 1024.0);
    state.counters["arrays_at_32_B_MB"] = 32.0 * static_cast<double>(recordCount(*g)) / (1024.0 * 1024.0);
    state.counters["peak_over_arrays"] = ratio;
}

}  // namespace

void useGrid(const GridLayout &layout)
{
    if (gLoaded == &layout)
        return;
    QuietTrace quiet;
    if (LoadFile(gridFile(layout).c_str()) != 1)
        throw std::runtime_error("cannot load " + gridFile(layout));
    gLoaded = &layout;
}

void registerLoadBenchmarks()
{
    benchmark::RegisterBenchmark("LoadFile/large", loadFile, &kLarge)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_read/large", plainRead, &kLarge)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load_peak_memory/large", loadPeakMemory, &kLarge)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
