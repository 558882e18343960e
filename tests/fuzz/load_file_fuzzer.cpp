// Feeds LoadFile damaged and made-up grid files, then converts points all
// over the grid it holds afterwards.  Run under the address and
// undefined-behaviour sanitizers: any read or write out of bounds, any
// undefined arithmetic, any leak is a finding.
//
// An input whose first byte is below 0x80 is a recipe: a small valid grid
// made from its next bytes, then damaged by the rest (byte overwrites and a
// cut), so that most inputs get past the header checks.  Any other input is
// the file itself.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "dravin.h"
#include "grid_fixture.h"
#include "offset_grid.h"

namespace {

std::string recipeFile(const std::uint8_t *data, std::size_t size)
{
    auto at = [&](std::size_t i) -> unsigned { return i < size ? data[i] : 0u; };
    const std::int32_t s = 1 + static_cast<std::int32_t>(at(1) % 12);
    const std::int32_t xMin = static_cast<std::int8_t>(at(2));
    const std::int32_t yMin = static_cast<std::int8_t>(at(3));
    const std::int32_t xSpan = 1 + static_cast<std::int32_t>(at(4) % 3);
    const std::int32_t ySpan = 1 + static_cast<std::int32_t>(at(4) / 3 % 3);
    const bool extraRow = at(0) & 1;
    std::string bytes = fixture::encode(fixture::makeGrid(s, xMin, xMin + xSpan, yMin, yMin + ySpan, extraRow));

    // Then pairs of a 16-bit position and a byte to put there; a position
    // of 0xffff cuts the file at the next two bytes' length instead.
    for (std::size_t i = 5; i + 2 < size; i += 3) {
        const std::size_t pos = (data[i] << 8) | data[i + 1];
        if (pos == 0xffff) {
            bytes.resize(std::min<std::size_t>(bytes.size(), data[i + 2] * 24u));
            continue;
        }
        if (!bytes.empty())
            bytes[pos % bytes.size()] = static_cast<char>(data[i + 2]);
    }
    return bytes;
}

// Points over the grid now held: corners, edges, the ends of the accepted
// range and the doubles beyond them, a spread inside.
void convertAcross(const dravin::OffsetGrid &g)
{
    if (g.positions == nullptr)
        return;
    const double last = g.subdivisionStarts[g.subdivisions - 1] / 1e6;
    const double xs[] = {double(g.xMin), std::nextafter(double(g.xMin), -1e300), g.xMax - 1 + last,
                         std::nextafter(g.xMax - 1 + last, 1e300), (g.xMin + g.xMax) / 2.0, g.xMax + 0.5};
    const double ys[] = {double(g.yMin), std::nextafter(double(g.yMin), -1e300), g.yMax - 1 + last,
                         std::nextafter(g.yMax - 1 + last, 1e300), (g.yMin + g.yMax) / 2.0, g.yMin - 0.5};
    volatile double sink = 0;
    for (double y : ys)
        for (double x : xs) {
            const GeoPoint a = getMas(y, x), b = getGPS(y, x);
            sink = sink + a.x + a.y + b.x + b.y;
        }
    for (int i = 0; i <= 16; ++i) {
        const double x = g.xMin + (g.xMax - g.xMin) * i / 16.0, y = g.yMin + (g.yMax - g.yMin) * i / 16.0;
        const GeoPoint a = getMas(y, x);
        sink = sink + a.x + a.y;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string path = [] {
        const char *dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/dravin-fuzz-" + std::to_string(::getpid()) + ".grid";
    }();
    const std::string bytes = size > 0 && data[0] < 0x80
                                  ? recipeFile(data, size)
                                  : std::string(reinterpret_cast<const char *>(data), size);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    const dravin::OffsetGrid before = dravin::gLoadedGrid;
    const int result = LoadFile(path.c_str());
    // A refused file leaves the grid exactly as it was.
    if (result != 1 && (result != 0 || dravin::gLoadedGrid.positions != before.positions ||
                        dravin::gLoadedGrid.recordCount != before.recordCount))
        __builtin_trap();
    convertAcross(dravin::gLoadedGrid);
    return 0;
}
