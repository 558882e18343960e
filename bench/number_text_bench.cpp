// The tool's number reading and writing (src/text/number_text.cpp) against
// the standard library's std::from_chars and std::to_chars on the same
// texts and values: the columns of a points file, nine decimals, and the
// shortest text that reads back.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "number_text.h"

namespace bench {
namespace {

// Times two readers and two writers of numbers over fixed lists, so that the members of a pair
// differ in the function called and not in their input. The parse benchmarks walk the strings of
// texts(), the format ones the doubles of values(). Both lists are built on first use, ahead of
// the timing loop, and stay unchanged for later benchmarks. The count is 2^16 = 65,536 numbers,
// from half as many points with two coordinates each.
constexpr std::size_t kNumbers = 1 << 16;

// The x and y of random points as the points file has them.
const std::vector<std::string> &texts()
{
    static const std::vector<std::string> t = [] {
        std::vector<std::string> out;
        char buffer[64];
        for (const Point &p : randomPoints(kCacheResident, kNumbers / 2))
            for (double v : {p.x, p.y}) {
                std::snprintf(buffer, sizeof buffer, "%.9f", v);
                out.emplace_back(buffer);
            }
        return out;
    }();
    return t;
}

// Converted points: what the tool writes.
const std::vector<double> &values()
{
    // Built by the first call and kept, so both writers and their repetitions see the same
    // doubles.
    static const std::vector<double> v = [] {
        std::vector<double> out;
        for (const Point &p : randomPoints(kCacheResident, kNumbers / 2)) {
            // The shifts have ten and eleven decimals, more than the nine of the fixed format,
            // which must round: 0.0001234567 alone would become 0.000123457.
            out.push_back(p.x + 1.234567e-4);
            out.push_back(p.y - 7.654321e-5);
        }
        return out;
    }();
    return v;
}

void parseTool(benchmark::State &state)
{
    const std::vector<std::string> &t = texts();
    for (auto _ : state)
        for (const std::string &s : t) {
            double v;
            const char *end = tool::parseDecimalAt(s.data(), s.data() + s.size(), &v);
            // Both the end pointer and the value are marked as used, so the compiler cannot drop
            // part of the parse.
            benchmark::DoNotOptimize(end);
            benchmark::DoNotOptimize(v);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(t.size()));
}

void parseStandard(benchmark::State &state)
{
    const std::vector<std::string> &t = texts();
    for (auto _ : state)
        for (const std::string &s : t) {
            double v;
            // Without a format argument from_chars takes fixed and scientific notation alike.
            // r.ptr, the end of the number, matches the tool's end pointer.
            const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
            benchmark::DoNotOptimize(r.ptr);
            benchmark::DoNotOptimize(v);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(t.size()));
}

// Instantiated with a plain function pointer type for both writers, to which the lambdas without
// captures convert, so both are called in the same way.
template <class Format>
void format(benchmark::State &state, Format f)
{
    const std::vector<double> &v = values();
    // One buffer reused for each number; its size is also the limit handed to to_chars below.
    char out[tool::kNumberRoom];
    for (auto _ : state)
        for (double x : v) {
            char *end = f(out, x);
            benchmark::DoNotOptimize(end);
            // Makes the compiler treat the buffer as read, so the characters must really be stored
            // before the next number overwrites them.
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size()));
}

}  // namespace

void registerNumberTextBenchmarks()
{
    benchmark::RegisterBenchmark("number_parse/tool", parseTool);
    benchmark::RegisterBenchmark("number_parse/from_chars", parseStandard);
    benchmark::RegisterBenchmark("number_fixed_9/tool", format<char *(*)(char *, double)>,
                                 [](char *out, double x) { return tool::formatNumber(out, x, 9); });
    benchmark::RegisterBenchmark("number_fixed_9/to_chars", format<char *(*)(char *, double)>,
                                 [](char *out, double x) {
                                     // to_chars writes no closing zero; ptr is one past the last
                                     // character.
                                     return std::to_chars(out, out + tool::kNumberRoom, x,
                                                          std::chars_format::fixed, 9)
                                         .ptr;
                                 });
    // The -1 stands where the number of decimals was 9; its counterpart is to_chars without a
    // precision, which writes the shortest text that reads back to the same double.
    benchmark::RegisterBenchmark("number_shortest/tool", format<char *(*)(char *, double)>,
                                 [](char *out, double x) { return tool::formatNumber(out, x, -1); });
    benchmark::RegisterBenchmark("number_shortest/to_chars", format<char *(*)(char *, double)>,
                                 [](char *out, double x) { return std::to_chars(out, out + tool::kNumberRoom, x).ptr; });
}

}  // namespace bench
