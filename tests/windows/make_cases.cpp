// make_cases OUTDIR
//
// Runs the Linux build of the library over a set of grid files and writes
// down what it answers, so that the Windows host can replay the same calls
// against Dravin.dll and demand the same bits.  Writes into OUTDIR:
//
//   *.grid       the grid files, good and refused ones, made by the fixture
//   cases.txt    the calls in order, one per line, with the Linux results:
//                  group TEXT              a heading for the lines after it
//                  load NAME RET           LoadFile(NAME) returned RET
//                  mas Y X RX RY           getMas(Y, X) returned {RX, RY}
//                  gps Y X RX RY           getGPS(Y, X) returned {RX, RY}
//                doubles as 16 hex digits of their bits; NAME relative to
//                OUTDIR, or <null> / <empty> for a null or empty path
//   traces.txt   loads made in a fresh process and the exact bytes each one
//                wrote to standard error:
//                  trace NAME RET HEX
//
// The Linux library is the shared libDravin.so that the build links this
// program to; paths are relative to OUTDIR, which the program makes its
// working folder, so that the traces hold the same path text on both sides.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "captured_load.h"
#include "double_bits.h"
#include "dravin.h"
#include "grid_fixture.h"
#include "reference_model.h"

namespace {

[[noreturn]] void die(const std::string &why)
{
    std::fprintf(stderr, "make_cases: %s\n", why.c_str());
    std::exit(1);
}

bool sameBits(const GeoPoint &a, const GeoPoint &b)
{
    return bitsOf(a.x) == bitsOf(b.x) && bitsOf(a.y) == bitsOf(b.y);
}

void writeFile(const std::string &name, const std::string &bytes)
{
    std::FILE *f = std::fopen(name.c_str(), "wb");
    if (f == nullptr)
        die("cannot create " + name + ": " + std::strerror(errno));
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok)
        die("cannot write " + name);
}

// One grid file of the table and how it is built.
struct GridCase {
    const char *name;
    std::int32_t s, xMin, xMax, yMin, yMax;
    bool extraRow;
    unsigned char headerFill = 0;
    std::size_t trailingBytes = 0;
};

const GridCase kGrids[] = {
    {"s1.grid", 1, 0, 2, 0, 2, true},
    {"s1-no-extra-row.grid", 1, 0, 2, 0, 2, false},
    {"s3.grid", 3, 10, 12, 40, 42, true},
    {"s3-no-extra-row.grid", 3, 10, 12, 40, 42, false},
    // x near 116.4: float32 positions 8 grid units apart.
    {"s4-far-east.grid", 4, 116, 118, 39, 41, true},
    {"s4-negative.grid", 4, -3, -1, -2, 0, true},
    {"s10.grid", 10, 5, 7, 50, 51, false},
    {"s10-extra-row.grid", 10, 5, 7, 50, 51, true},
    // Header filler and bytes after the records, which must not matter.
    {"s4-padded.grid", 4, 10, 12, 50, 52, true, 0xA5, 1000},
};

std::string gridBytes(const GridCase &c)
{
    const fixture::Grid g = fixture::makeGrid(c.s, c.xMin, c.xMax, c.yMin, c.yMax, c.extraRow);
    std::string bytes = fixture::encode(g, c.headerFill);
    bytes.append(c.trailingBytes, '\x5A');
    return bytes;
}

// Files the loader must refuse, each for one reason.
std::vector<std::pair<std::string, std::string>> refusedFiles()
{
    const fixture::Grid good = fixture::makeGrid(4, 10, 12, 50, 52, true);
    const std::string bytes = fixture::encode(good);
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back("refused-truncated-header.grid", bytes.substr(0, 60));
    files.emplace_back("refused-empty.grid", std::string());

    fixture::Grid zeroS = good;
    zeroS.header.subdivisions = 0;
    files.emplace_back("refused-s0.grid", fixture::encode(zeroS));

    fixture::Grid negativeS = good;
    negativeS.header.subdivisions = -4;
    files.emplace_back("refused-s-negative.grid", fixture::encode(negativeS));

    files.emplace_back("refused-short-records.grid", bytes.substr(0, bytes.size() - 10));

    fixture::Grid emptyX = good;
    emptyX.header.xMax = emptyX.header.xMin;
    files.emplace_back("refused-empty-x.grid", fixture::encode(emptyX));

    fixture::Grid negativeCount = good;
    negativeCount.header.recordCount = -1;
    files.emplace_back("refused-negative-count.grid", fixture::encode(negativeCount));

    fixture::Grid nanRecord = good;
    nanRecord.records[5].shiftedX = std::numeric_limits<double>::quiet_NaN();
    files.emplace_back("refused-nan-record.grid", fixture::encode(nanRecord));
    return files;
}

// Coordinates along one axis from lo to hi whole degrees with s subdivisions:
// the samples as stored (float32) and as exact decimals, their neighbours one
// ulp away, midpoints and quarter points, whole degrees, the upper end of the
// accepted range (hi - 1 + last, last the grid's final subdivision start in
// degrees) with the doubles around it, and points outside either end.
std::vector<double> axisValues(std::int32_t s, std::int32_t lo, std::int32_t hi, double last)
{
    std::vector<double> v;
    const double inf = std::numeric_limits<double>::infinity();
    const std::int32_t steps = (hi - lo) * s + 1;
    for (std::int32_t k = 0; k <= steps; ++k) {
        const double exact = lo + static_cast<double>(k / s) + static_cast<double>(k % s) / s;
        const double stored = static_cast<float>(exact);
        v.push_back(stored);
        if (exact != stored)
            v.push_back(exact);
        v.push_back(std::nextafter(stored, -inf));
        v.push_back(std::nextafter(stored, inf));
        v.push_back(exact + 0.5 / s);
        v.push_back(exact + 0.25 / s);
    }
    for (std::int32_t d = lo; d <= hi + 1; ++d)
        v.push_back(d);

    double edge = (hi + last) - 1;
    for (int k = 0; k < 4; ++k)
        edge = std::nextafter(edge, -inf);
    for (int k = 0; k < 9; ++k, edge = std::nextafter(edge, inf))
        v.push_back(edge);

    v.push_back(std::nextafter(static_cast<double>(lo), -inf));
    v.push_back(lo - 0.5);
    v.push_back(lo - 1.5);
    v.push_back(hi + 0.25);
    v.push_back(hi + 10.0);
    return v;
}

// Values no grid holds, paired with an ordinary value on the other axis.
std::vector<double> specialValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    return {std::numeric_limits<double>::quiet_NaN(),
            fromBits(0xFFF8000000001234u),  // negative NaN with a payload
            inf, -inf, 0.0, -0.0, 5e-324, -5e-324, 1e308, -1e308,
            2147483648.0, -2147483649.0, 9.3e18, -9.3e18};
}

// Deterministic pseudo-random doubles in [lo, hi).
class Sampler {
public:
    double next(double lo, double hi)
    {
        state_ += 0x9E3779B97F4A7C15u;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        z ^= z >> 31;
        return lo + (hi - lo) * (static_cast<double>(z >> 11) * 0x1.0p-53);
    }

private:
    std::uint64_t state_ = 0x2545F4914F6CDD1Du;
};

class Table {
public:
    explicit Table(const char *path) : file_(std::fopen(path, "w"))
    {
        if (file_ == nullptr)
            die(std::string("cannot create ") + path);
    }
    ~Table()
    {
        if (std::fclose(file_) != 0)
            die("cannot write the table");
    }
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    void group(const std::string &text) { std::fprintf(file_, "group %s\n", text.c_str()); }

    // Loads name (nullptr for a null path) with the trace discarded.
    int load(const char *name)
    {
        int result = 0;
        capturedLoad(name, &result);
        if (result < 0)
            die("cannot make a scratch file for the trace");
        const char *shown = name == nullptr ? "<null>" : name[0] == '\0' ? "<empty>" : name;
        std::fprintf(file_, "load %s %d\n", shown, result);
        return result;
    }

    // Both conversions at (y, x); returns getMas's answer.
    GeoPoint convert(double y, double x)
    {
        const GeoPoint m = getMas(y, x);
        const GeoPoint g = getGPS(y, x);
        line("mas", y, x, m);
        line("gps", y, x, g);
        ++points_;
        return m;
    }

    std::size_t points() const { return points_; }

private:
    void line(const char *op, double y, double x, const GeoPoint &r)
    {
        std::fprintf(file_, "%s %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", op,
                     bitsOf(y), bitsOf(x), bitsOf(r.x), bitsOf(r.y));
    }

    std::FILE *file_;
    std::size_t points_ = 0;
};

// The points every grid is tried on: the axis values crossed, the special
// values against an inside coordinate, and random points in and around it.
std::vector<std::pair<double, double>> pointsFor(const GridCase &c)
{
    std::vector<std::pair<double, double>> points;
    // Both axes end at the final subdivision start as the model reads it
    // from the first row's x positions.
    const reference::Grid model =
        reference::load(fixture::makeGrid(c.s, c.xMin, c.xMax, c.yMin, c.yMax, c.extraRow));
    const double last = model.starts[c.s - 1] / 1e6;
    const std::vector<double> xs = axisValues(c.s, c.xMin, c.xMax, last);
    const std::vector<double> ys = axisValues(c.s, c.yMin, c.yMax, last);
    for (double y : ys)
        for (double x : xs)
            points.emplace_back(y, x);

    const double midX = c.xMin + 0.37, midY = c.yMin + 0.61;
    for (double v : specialValues()) {
        points.emplace_back(midY, v);
        points.emplace_back(v, midX);
    }
    return points;
}

// The traces of a fresh process: first load, second load, refused loads.
// Runs in a child so that the table starts from the empty grid as well.
void writeTraces()
{
    const pid_t child = ::fork();
    if (child < 0)
        die("fork failed");
    if (child > 0) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            die("writing the traces failed");
        return;
    }

    const char *names[] = {"s3.grid", "s4-far-east.grid", "refused-s0.grid",
                           "refused-short-records.grid", "no-such-file.grid", "subfolder"};
    std::FILE *out = std::fopen("traces.txt", "w");
    if (out == nullptr)
        die("cannot create traces.txt");
    for (const char *name : names) {
        int result = 0;
        const std::string text = capturedLoad(name, &result);
        if (result < 0)
            die("cannot make a scratch file for the trace");
        std::fprintf(out, "trace %s %d ", name, result);
        for (unsigned char ch : text)
            std::fprintf(out, "%02x", ch);
        std::fprintf(out, "\n");
    }
    std::_Exit(std::fclose(out) == 0 ? 0 : 1);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cases OUTDIR\n");
        return 2;
    }
    ::mkdir(argv[1], 0777);
    if (::chdir(argv[1]) != 0)
        die(std::string("cannot enter ") + argv[1]);

    for (const GridCase &c : kGrids)
        writeFile(c.name, gridBytes(c));
    const auto refusedBytes = refusedFiles();
    for (const auto &[name, bytes] : refusedBytes)
        writeFile(name, bytes);
    ::unlink("no-such-file.grid");
    ::mkdir("subfolder", 0777);  // a path that names no regular file

    writeTraces();

    Table table("cases.txt");

    // Before any load every point comes back as it went in.
    table.group("no grid loaded yet");
    for (const GridCase &c : {kGrids[2], kGrids[5]})
        for (const auto &[y, x] : pointsFor(c))
            table.convert(y, x);

    for (const GridCase &c : kGrids) {
        char heading[160];
        std::snprintf(heading, sizeof heading, "%s: S=%d x %d..%d y %d..%d%s%s", c.name, c.s, c.xMin,
                      c.xMax, c.yMin, c.yMax, c.extraRow ? ", extra row" : ", no extra row",
                      c.trailingBytes ? ", header filler and trailing bytes" : "");
        table.group(heading);
        if (table.load(c.name) != 1)
            die(std::string("the Linux build refused ") + c.name);
        for (const auto &[y, x] : pointsFor(c))
            table.convert(y, x);
        // Random points, and each one's image converted back.
        Sampler sampler;
        for (int k = 0; k < 300; ++k) {
            const double y = sampler.next(c.yMin - 0.1, c.yMax + 0.1);
            const GeoPoint m = table.convert(y, sampler.next(c.xMin - 0.1, c.xMax + 0.1));
            table.convert(m.y, m.x);
        }
    }

    // Refused files, each after a good grid: LoadFile returns 0 and the grid
    // loaded before keeps answering exactly as it did.
    const GridCase &kept = kGrids[2];
    std::vector<std::pair<double, double>> probe;
    Sampler sampler;
    for (int k = 0; k < 40; ++k)
        probe.emplace_back(sampler.next(kept.yMin, kept.yMax), sampler.next(kept.xMin, kept.xMax));
    table.group(std::string("reload ") + kept.name + " before the refused files");
    table.load(kept.name);
    std::vector<GeoPoint> before;
    for (const auto &[y, x] : probe)
        before.push_back(table.convert(y, x));

    std::vector<std::string> refused;
    for (const auto &file : refusedBytes)
        refused.push_back(file.first);
    refused.push_back("no-such-file.grid");
    refused.push_back("subfolder");
    refused.push_back("");
    for (const std::string &name : refused) {
        table.group("refused " + (name.empty() ? std::string("<empty>") : name) + ", " + kept.name +
                    " kept");
        if (table.load(name.c_str()) != 0)
            die("the Linux build accepted " + name);
        for (std::size_t k = 0; k < probe.size(); ++k)
            if (!sameBits(table.convert(probe[k].first, probe[k].second), before[k]))
                die("the Linux build lost its grid after " + name);
    }
    table.group(std::string("refused <null>, ") + kept.name + " kept");
    if (table.load(nullptr) != 0)
        die("the Linux build accepted a null path");
    for (std::size_t k = 0; k < probe.size(); ++k)
        table.convert(probe[k].first, probe[k].second);

    std::printf("make_cases: %zu points, %zu grid files, %zu refused paths\n", table.points(),
                std::size(kGrids), refused.size() + 1);
    return 0;
}
