// Fuzz target "grid_set": the input is a grid set file, loaded from memory
// as the grid API loads it.  A refused input must leave the set empty.
// After a completed load the target probes every member's corners, its
// edges just inside and just beyond its hold, its middle, the same 360
// degrees away, NaN, and points taken from the bytes after the last
// member, and checks:
//   - a point no member holds passes through unchanged, bit for bit, in
//     every direction;
//   - the member that answers a point holds it, by the directory's own
//     extent and hold, read here from the bytes;
//   - a copy of the input cut short of its last member is refused.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "grid_set.h"
#include "raw_double.h"

namespace {

void fail(const char *what, double x, double y)
{
    std::fprintf(stderr, "grid set fuzzer: %s at x=%a y=%a\n", what, x, y);
    std::abort();
}

double float64At(const std::uint8_t *p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

// A member's extent and holds, from its directory entry's bytes.
struct Held {
    double west, south, east, north, lonHold, latHold;
};

Held heldAt(const std::uint8_t *entry)
{
    return Held{float64At(entry + 24), float64At(entry + 32), float64At(entry + 40),
                float64At(entry + 48), float64At(entry + 56), float64At(entry + 64)};
}

bool holds(const Held &h, double x, double y)
{
    if (!(y >= h.south - h.latHold - 1e-9 && y <= h.north + h.latHold + 1e-9))
        return false;
    for (const double shift : {0.0, 360.0, -360.0})
        if (x + shift >= h.west - h.lonHold - 1e-9 && x + shift <= h.east + h.lonHold + 1e-9)
            return true;
    return false;
}

bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectUnchanged(const dravin::AreaPoint &p, double x, double y)
{
    if (p.outcome != dravin::PointOutcome::outside || !same(p.point.x, x) || !same(p.point.y, y))
        fail("a point no member holds was moved", x, y);
}

bool load(const std::uint8_t *data, std::size_t size, dravin::GridSet *set)
{
    dravin::OffsetGrid grid{};
    bool isSet = false;
    const dravin::LoadResult r = dravin::loadGridOrSetFromMemory(data, size, &grid, nullptr, set, &isSet);
    dravin::releaseGrid(&grid);
    if (!dravin::succeeded(r) && (set->count != 0 || set->members != nullptr))
        fail("a refused set was left loaded", 0, 0);
    return isSet && dravin::succeeded(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    dravin::GridSet set{};
    if (!load(data, size, &set))
        return 0;

    std::vector<Held> held;
    for (std::int32_t k = 0; k < set.count; ++k)
        held.push_back(heldAt(data + dravin::kSetHeaderSize + static_cast<std::size_t>(k) * dravin::kSetEntrySize));
    std::vector<GeoPoint> points;
    for (std::size_t k = 0; k < held.size() && k < 64; ++k) {
        const Held &h = held[k];
        for (const double fx : {0.0, 0.5, 1.0})
            for (const double fy : {0.0, 0.5, 1.0})
                points.push_back({h.west + fx * (h.east - h.west), h.south + fy * (h.north - h.south)});
        for (const double k2 : {0.5, 2.0}) {
            points.push_back({h.west - k2 * h.lonHold, h.south + 0.5 * (h.north - h.south)});
            points.push_back({h.east + k2 * h.lonHold, h.south + 0.5 * (h.north - h.south)});
            points.push_back({h.west + 0.5 * (h.east - h.west), h.south - k2 * h.latHold});
            points.push_back({h.west + 0.5 * (h.east - h.west), h.north + k2 * h.latHold});
        }
        points.push_back({h.west - 360.0, h.south});
        points.push_back({h.east + 360.0, h.north});
    }
    points.push_back({NAN, 0.0});
    points.push_back({0.0, NAN});
    const std::int64_t end = dravin::setMembersStart(set.count) + [&] {
        std::int64_t n = 0;
        for (std::int32_t k = 0; k < set.count; ++k)
            n += set.members[k].entry.length;
        return n;
    }();
    for (std::size_t at = static_cast<std::size_t>(end); at + 16 <= size && points.size() < 1200; at += 16)
        points.push_back({fuzz::rawDouble(data + at), fuzz::rawDouble(data + at + 8)});

    for (const GeoPoint &p : points) {
        double shift = 0.0;
        const std::int32_t k = dravin::memberAt(set, p.x, p.y, &shift);
        if (k >= 0 && !holds(held[static_cast<std::size_t>(k)], p.x, p.y))
            fail("a member answers a point it does not hold", p.x, p.y);
        const dravin::AreaPoint mas = dravin::setToMas(set, p.y, p.x);
        const dravin::AreaPoint gps = dravin::setToGps(set, p.y, p.x);
        const dravin::AreaPoint exact = dravin::setToGpsExact(set, p.y, p.x);
        if (k < 0) {
            expectUnchanged(mas, p.x, p.y);
            expectUnchanged(gps, p.x, p.y);
            expectUnchanged(exact, p.x, p.y);
        }
    }
    dravin::releaseGridSet(&set);

    // Cut inside the last member.
    const std::size_t cut = static_cast<std::size_t>(end) - 1 - data[size / 2] % 64;
    if (load(data, cut, &set))
        fail("a set cut short of its last member was accepted", static_cast<double>(cut), 0);
    return 0;
}
