// Fuzz target "lookup": two fixed valid grids, made and loaded once, and
// coordinates taken from the input; every getMas and getGPS answer must
// equal, bit for bit, the test suite's plain model of the arithmetic, which
// is built from the fixture's records and shares no code with the library.
//
// Input: byte 0 picks the grid; then 17 bytes per point, a mode byte and 16
// bytes that the mode turns into (y, x):
//   0  two raw doubles;
//   1  two 32-bit fractions spread over the grid and half a degree around;
//   2  a sample's stored position;
//   3  a lower bound, a subdivision line or the upper end of the range;
// modes 1 to 3 then step each coordinate by up to 127 doubles either way.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dravin.h"
#include "grid_fixture.h"
#include "grid_range.h"
#include "process_load.h"
#include "reference_model.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

struct FixedGrid {
    std::string bytes;
    reference::Grid model;
};

// Both with their positions moved off the lattice by a few float steps.
// S = 4 across zero, without the extra row: its first row keeps the even
// subdivision starts, so that points reach the top row and the last column,
// where the lookup must stand in for corners past the last record.  S = 3
// with the extra row, its subdivision starts moved too.
FixedGrid makeFixed(int which)
{
    fixture::Grid g = which == 0 ? fixture::makeGrid(4, -2, 2, -1, 1, false) : fixture::makeGrid(3, 10, 13, 50, 52, true);
    const std::size_t keep = which == 0 ? 4 : 0;
    for (std::size_t i = keep; i < g.records.size(); ++i) {
        fixture::Record &r = g.records[i];
        for (std::size_t k = 0; k < i * 7 % 5; ++k)
            r.x = std::nextafter(r.x, i % 2 ? 1e30f : -1e30f);
        for (std::size_t k = 0; k < i * 3 % 4; ++k)
            r.y = std::nextafter(r.y, i % 3 ? -1e30f : 1e30f);
    }
    return {fixture::encode(g), reference::load(g)};
}

const FixedGrid &fixedGrid(int which)
{
    static const FixedGrid grids[2] = {makeFixed(0), makeFixed(1)};
    return grids[which];
}

double step(double v, int steps)
{
    for (int i = 0; i < steps; ++i)
        v = std::nextafter(v, kInf);
    for (int i = 0; i > steps; --i)
        v = std::nextafter(v, -kInf);
    return v;
}


std::uint32_t u32(const std::uint8_t *p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// One axis's coordinate for mode 3: the lower bound, a subdivision line
// counted from it, or the upper end of the accepted range.
double edge(std::uint8_t pick, std::int32_t lo, std::int32_t hi, std::int32_t s, double last)
{
    switch (pick % 3) {
    case 0:
        return lo;
    case 1:
        return lo + static_cast<double>(pick / 3 % ((hi - lo) * s + 1)) / s;
    default:
        return dravin::lastAccepted(hi + last);
    }
}

// Equal bits, or both NaN: arithmetic on a signalling NaN may quiet it.
bool sameAnswer(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void expectSame(const char *what, double y, double x, GeoPoint got, reference::Point want)
{
    if (sameAnswer(got.x, want.x) && sameAnswer(got.y, want.y))
        return;
    std::fprintf(stderr, "lookup fuzzer: %s(y=%a, x=%a) = {%a, %a}, the model gives {%a, %a}\n", what, y, x,
                 got.x, got.y, want.x, want.y);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int loaded = -1;
    if (size == 0)
        return 0;
    const int which = data[0] & 1;
    const FixedGrid &grid = fixedGrid(which);
    if (loaded != which) {
        if (!testing_state::loadFromMemory(grid.bytes.data(), grid.bytes.size()))
            std::abort();
        loaded = which;
    }
    const reference::Grid &m = grid.model;
    const double last = m.starts[m.s - 1] / 1e6;

    for (std::size_t at = 1; at + 17 <= size; at += 17) {
        const std::uint8_t mode = data[at] % 4;
        const std::uint8_t *p = data + at + 1;
        double y = 0, x = 0;
        switch (mode) {
        case 0:
            std::memcpy(&y, p, 8);
            std::memcpy(&x, p + 8, 8);
            break;
        case 1:
            y = m.yMin - 0.5 + (m.yMax - m.yMin + 1.0) * (u32(p) / 4294967296.0);
            x = m.xMin - 0.5 + (m.xMax - m.xMin + 1.0) * (u32(p + 4) / 4294967296.0);
            break;
        case 2: {
            const reference::Point &q = m.positions[((std::size_t{p[0]} << 8) | p[1]) % m.positions.size()];
            y = q.y / 1e6;
            x = q.x / 1e6;
            break;
        }
        default:
            y = edge(p[0], m.yMin, m.yMax, m.s, last);
            x = edge(p[1], m.xMin, m.xMax, m.s, last);
        }
        if (mode != 0) {
            y = step(y, static_cast<std::int8_t>(p[14]));
            x = step(x, static_cast<std::int8_t>(p[15]));
        }

        // A NaN coordinate gets a zero offset; everything else is the model's.
        const bool nan = std::isnan(y) || std::isnan(x);
        const reference::Point mas = nan ? reference::Point{x + 0.0, y + 0.0} : reference::mas(m, y, x);
        const reference::Point gps = nan ? reference::Point{x - 0.0, y - 0.0} : reference::gps(m, y, x);
        expectSame("getMas", y, x, getMas(y, x), mas);
        expectSame("getGPS", y, x, getGPS(y, x), gps);
    }
    return 0;
}
