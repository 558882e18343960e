/*
 * Builds the benchmarks' input on demand: a synthetic grid written record by record, its NTv2
 * export, and repeatable sets of points. The row arithmetic in stride and recordCount fixes both
 * the header's count and the order of the records, so the two must agree. Files are made once per
 * layout name in the scratch folder and found again through static maps. Exporting goes through
 * the library's loaded grid, so a first export also changes which grid is loaded.
 */
#include "bench_data.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>

#include "bench_grid_state.h"
#include "dravin.h"
#include "grid_format.h"
#include "ntv2_writer.h"
#include "process_grid.h"

namespace bench {

const GridLayout kCacheResident = {"cache-resident", 10, 10, 20, 45, 55};
const GridLayout kLarge = {"large", 40, -10, 60, 20, 70};

namespace {

std::int64_t stride(const GridLayout &g)
{
    // Columns stop one step short of xMax: 10 to 20 at 10 a degree gives 100, the last at 19.9.
    return std::int64_t{g.xMax - g.xMin} * g.s;
}

// Samples at even 1/S steps with a smooth field of some tens of metres.
void writeGrid(const GridLayout &g, const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot create " + path);
    unsigned char header[dravin::kHeaderSize];
    dravin::encodeGridHeader(dravin::GridHeader{g.s, recordCount(g), g.xMin, g.xMax, g.yMin, g.yMax},
                             header);
    std::fwrite(header, 1, sizeof header, f);

    const std::int64_t n = recordCount(g), columns = stride(g);
    std::vector<unsigned char> block(24 * 4096);
    std::size_t used = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // x runs fastest, then y northwards. With 100 columns and 10101 records, the last index,
        // 10100, gives row 101, column 0: a lone record at y = 55.1.
        const std::int64_t row = i / columns, col = i % columns;
        const float x = static_cast<float>(g.xMin + static_cast<double>(col) / g.s);
        const float y = static_cast<float>(g.yMin + static_cast<double>(row) / g.s);
        const double dx = 2.5e-4 + 1.0e-4 * std::sin(0.9 * x + 0.4 * y);
        const double dy = -1.5e-4 + 0.8e-4 * std::cos(0.5 * x - 1.1 * y);
        unsigned char *r = block.data() + used;
        dravin::encodeGridRecord(x, y, x + dx, y + dy, r);
        used += 24;
        // The block holds 4096 whole records, so used meets its size exactly; the second test
        // writes the shorter tail, 1909 records out of 10101.
        if (used == block.size() || i + 1 == n) {
            if (std::fwrite(block.data(), 1, used, f) != used)
                throw std::runtime_error("cannot write " + path);
            used = 0;
        }
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show at the close.
    if (std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

const std::string &scratchDir()
{
    // Never destroyed, so that the removal at exit still finds it.
    static const std::string *dir = [] {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/dravin-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder under " + pattern);
        const std::string *made = new std::string(std::filesystem::absolute(pattern).string());
        // The handler reads dir only at exit, after the initializer has set it. The error code
        // keeps a failed removal from throwing out of the handler.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*dir, ignored);
        });
        return made;
    }();
    return *dir;
}

std::int64_t recordCount(const GridLayout &g)
{
    // Every row the bounds declare, the row past the last, one record more.
    return (std::int64_t{g.yMax - g.yMin} * g.s + 1) * stride(g) + 1;
}

const std::string &gridFile(const GridLayout &g)
{
    // Keyed by name alone, so two layouts must not share one. References into a map survive later
    // insertions, so the returned path stays valid.
    static std::map<std::string, std::string> files;
    auto it = files.find(g.name);
    if (it == files.end()) {
        const std::string path = scratchDir() + "/" + g.name + ".grid";
        writeGrid(g, path);
        it = files.emplace(g.name, path).first;
    }
    return it->second;
}

const std::string &ntv2File(const GridLayout &g)
{
    static std::map<std::string, std::string> files;
    auto it = files.find(g.name);
    if (it == files.end()) {
        const std::string path = scratchDir() + "/" + g.name + ".gsb";
        // Happens on the first call only; a caller that needs a certain grid loaded must call
        // useGrid after this.
        useGrid(g);
        const dravin::Outcome written = dravin::writeNtv2File(dravin::gLoadedGrid, path);
        if (!written.ok())
            throw std::runtime_error(written.text);
        it = files.emplace(g.name, path).first;
    }
    return it->second;
}

std::vector<Point> randomPoints(const GridLayout &g, std::size_t count)
{
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> y(g.yMin, g.yMax - 1.0 / g.s), x(g.xMin, g.xMax - 1.0 / g.s);
    std::vector<Point> points(count);
    for (Point &p : points)
        p = Point{y(rng), x(rng)};
    return points;
}

std::vector<Point> trackPoints(const GridLayout &g, std::size_t count)
{
    std::mt19937_64 rng(54321);
    std::normal_distribution<double> turn(0.0, 0.05);
    const double step = 1e-4;  // degrees: about 11 m north-south
    const double x0 = g.xMin, x1 = g.xMax - 1.0 / g.s, y0 = g.yMin, y1 = g.yMax - 1.0 / g.s;
    double x = (x0 + x1) / 2, y = (y0 + y1) / 2, heading = 0.3;
    std::vector<Point> points(count);
    for (Point &p : points) {
        heading += turn(rng);
        x += step * std::cos(heading);
        y += step * std::sin(heading);
        // Turn back at the edges.
        if (x < x0 || x > x1) {
            // Mirrors the x part of the step and keeps the y part: heading 0.3 becomes about 2.84,
            // its cosine going from 0.955 to -0.955.
            heading = M_PI - heading;
            x = std::fmin(std::fmax(x, x0), x1);
        }
        if (y < y0 || y > y1) {
            heading = -heading;
            y = std::fmin(std::fmax(y, y0), y1);
        }
        p = Point{y, x};
    }
    return points;
}

}  // namespace bench
