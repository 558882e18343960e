// Fuzz target "load": the input is a grid file, loaded from memory through
// the same reader as LoadFile.  After a completed load the target probes the
// grid's corners, the ends of the accepted range and the doubles beyond them,
// NaN, a point in each of the first subdivisions, the first samples' places,
// and points taken from the bytes after the last record, and checks:
//   - every point outside the range comes back unchanged;
//   - on a sane grid (offsets within 1 degree, positions within one
//     subdivision of their lattice places) every point inside converts to
//     finite numbers;
//   - a copy of the input cut short of its records is refused and leaves
//     every answer as it was.
// A refused input must leave the empty grid answering every point unchanged.
// The header facts the checks rest on are decoded here, not by the library.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "dravin.h"
#include "grid_range.h"
#include "process_load.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

void fail(const char *what, double y, double x)
{
    std::fprintf(stderr, "load fuzzer: %s at y=%a x=%a\n", what, y, x);
    std::abort();
}

std::uint64_t bigEndian(const std::uint8_t *p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

float float32At(const std::uint8_t *p)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(bigEndian(p, 4));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double float64At(const std::uint8_t *p)
{
    const std::uint64_t bits = bigEndian(p, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// What a loaded file declares, read straight from its bytes.
struct Declared {
    std::int32_t s, xMin, xMax, yMin, yMax;
    std::int64_t count;
    double last;              // the last subdivision start, degrees
    std::size_t recordsEnd;   // bytes up to the end of the last record
};

Declared declared(const std::uint8_t *data)
{
    Declared d;
    d.s = static_cast<std::int32_t>(bigEndian(data, 4));
    d.count = static_cast<std::int64_t>(bigEndian(data + 4, 8));
    d.xMin = static_cast<std::int32_t>(bigEndian(data + 12, 4));
    d.xMax = static_cast<std::int32_t>(bigEndian(data + 16, 4));
    d.yMin = static_cast<std::int32_t>(bigEndian(data + 20, 4));
    d.yMax = static_cast<std::int32_t>(bigEndian(data + 24, 4));
    d.recordsEnd = 128 + 24 * static_cast<std::size_t>(d.count);
    // Record S - 1's x in grid units, as float32, taken inside its degree.
    const float xs = static_cast<float>(static_cast<double>(float32At(data + 128 + 24 * (d.s - 1))) * 1e6);
    double inside = std::fmod(std::floor(static_cast<double>(xs)), 1e6);
    if (inside < 0)
        inside += 1e6;
    d.last = inside / 1e6;
    return d;
}

// Offsets within a degree and every position within one subdivision of the
// place the record order gives it.
bool sane(const std::uint8_t *data, const Declared &d)
{
    const std::int64_t stride = std::int64_t{d.xMax - d.xMin} * d.s;
    const double cell = 1.0 / d.s;
    for (std::int64_t i = 0; i < d.count; ++i) {
        const std::uint8_t *r = data + 128 + 24 * i;
        const double x = float32At(r), y = float32At(r + 4);
        const double dx = float64At(r + 8) - x, dy = float64At(r + 16) - y;
        const std::int64_t row = i / stride, col = i % stride;
        const double px = d.xMin + static_cast<double>(col / d.s) + static_cast<double>(col % d.s) / d.s;
        const double py = d.yMin + static_cast<double>(row / d.s) + static_cast<double>(row % d.s) / d.s;
        if (!(std::fabs(dx) <= 1 && std::fabs(dy) <= 1 && std::fabs(x - px) <= cell && std::fabs(y - py) <= cell))
            return false;
    }
    return true;
}


struct Probe {
    double y, x;
};

std::vector<Probe> probes(const Declared &d, const std::uint8_t *data, std::size_t size)
{
    const double xUp = dravin::lastAccepted(d.xMax + d.last), yUp = dravin::lastAccepted(d.yMax + d.last);
    const double xs[] = {double(d.xMin), std::nextafter(double(d.xMin), -kInf), xUp,
                         std::nextafter(xUp, kInf), (d.xMin + xUp) / 2, kNaN};
    const double ys[] = {double(d.yMin), std::nextafter(double(d.yMin), -kInf), yUp,
                         std::nextafter(yUp, kInf), (d.yMin + yUp) / 2, kNaN};
    std::vector<Probe> out;
    for (double y : ys)
        for (double x : xs)
            out.push_back({y, x});
    // The middle of each of the first subdivisions along the diagonal, and
    // the first samples' own places.
    for (std::int32_t j = 0; j < d.s && j < 16; ++j)
        out.push_back({d.yMin + (j + 0.5) / d.s, d.xMin + (j + 0.5) / d.s});
    for (std::int64_t i = 0; i < d.count && i < 32; ++i) {
        const std::uint8_t *r = data + 128 + 24 * i;
        out.push_back({float32At(r + 4), float32At(r)});
    }
    // The bytes after the last record are not read by the loader: the
    // fuzzer steers the points there, 16 bytes (y, x) each.
    for (std::size_t at = d.recordsEnd; at + 16 <= size && out.size() < 160; at += 16) {
        Probe p;
        std::memcpy(&p.y, data + at, 8);
        std::memcpy(&p.x, data + at + 8, 8);
        out.push_back(p);
    }
    return out;
}

// Equal bits, or both NaN: arithmetic on a signalling NaN may quiet it.
bool sameAnswer(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

bool sameAnswer(const GeoPoint &a, const GeoPoint &b)
{
    return sameAnswer(a.x, b.x) && sameAnswer(a.y, b.y);
}

bool finite(const GeoPoint &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

void expectUnchanged(double y, double x)
{
    if (!sameAnswer(getMas(y, x), GeoPoint{x + 0.0, y + 0.0}) || !sameAnswer(getGPS(y, x), GeoPoint{x - 0.0, y - 0.0}))
        fail("a point the grid does not cover was moved", y, x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    dravin::releaseGrid(&dravin::gLoadedGrid);
    if (!testing_state::loadFromMemory(data, size)) {
        for (double v : {0.0, 0.5, 1.0, 10.25, -3.5, 51.0})
            expectUnchanged(v, v);
        return 0;
    }

    const Declared d = declared(data);
    const bool isSane = sane(data, d);
    const std::vector<Probe> points = probes(d, data, size);
    std::vector<GeoPoint> answers;
    for (const Probe &p : points) {
        const bool inside = p.x >= d.xMin && p.x + 1 <= d.xMax + d.last && p.y >= d.yMin && p.y + 1 <= d.yMax + d.last;
        const GeoPoint mas = getMas(p.y, p.x), gps = getGPS(p.y, p.x);
        if (!inside)
            expectUnchanged(p.y, p.x);
        else if (isSane && !(finite(mas) && finite(gps)))
            fail("a point inside a sane grid converts to a non-finite value", p.y, p.x);
        answers.push_back(mas);
        answers.push_back(gps);
    }

    // The same file cut somewhere before the end of its last record.
    const std::size_t back = 1 + ((std::size_t{data[0]} << 8) | data[size - 1]) % d.recordsEnd;
    if (testing_state::loadFromMemory(data, d.recordsEnd - back) != 0)
        fail("a file cut short of its records was accepted", 0, static_cast<double>(d.recordsEnd - back));
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!sameAnswer(getMas(points[i].y, points[i].x), answers[2 * i]) ||
            !sameAnswer(getGPS(points[i].y, points[i].x), answers[2 * i + 1]))
            fail("a refused load changed an answer", points[i].y, points[i].x);
    return 0;
}
