// NADCON .las/.los, the format PROJ no longer reads.  Each file, little-
// endian, is a run of records of 4 * (nc + 1) bytes.  The first record is
// the header: 56 bytes of identification text, "NADGRD" padded to 8 bytes,
// then int32 nc, nr, nz (1) and float32 minimum longitude, longitude
// spacing, minimum latitude, latitude spacing, angle (0), all degrees
// (taken as the whole arc-seconds they round, where they are); the rest of
// the record is filler.  Then nr records, rows from the south,
// each 4 leading bytes and nc float32 shifts from the west, arc-seconds:
// latitude shifts in .las, longitude shifts positive west in .los.  Both
// headers hold the same lattice.
#include "nadcon_reader.h"

#include "source_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace dravin::import {
namespace {

constexpr std::size_t kCountsAt = 64;
constexpr std::size_t kLatticeAt = 76;
constexpr std::size_t kHeaderBytes = 96;
constexpr double kSecondsPerDegree = 3600.0;

std::uint32_t u32(const unsigned char *b)
{
    return std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0];
}

float f32(const unsigned char *b)
{
    const std::uint32_t bits = u32(b);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

struct Header {
    std::int32_t columns, rows, planes;
    float west, lonStep, south, latStep, angle;
};

Header header(const unsigned char *b)
{
    Header h;
    h.columns = static_cast<std::int32_t>(u32(b + kCountsAt));
    h.rows = static_cast<std::int32_t>(u32(b + kCountsAt + 4));
    h.planes = static_cast<std::int32_t>(u32(b + kCountsAt + 8));
    h.west = f32(b + kLatticeAt);
    h.lonStep = f32(b + kLatticeAt + 4);
    h.south = f32(b + kLatticeAt + 8);
    h.latStep = f32(b + kLatticeAt + 12);
    h.angle = f32(b + kLatticeAt + 16);
    return h;
}

// The header's faults, one reason each, before anything is allocated.
Outcome checkHeader(const Header &h, std::size_t size, const ReadLimits &limits)
{
    if (h.columns < 2 || h.rows < 2)
        return Outcome(Status::damaged, "fewer than two nodes along an axis (" + std::to_string(h.columns) + " x " +
                                            std::to_string(h.rows) + ")");
    // The header is the first record: a row must be long enough to hold it.
    if (4 * (std::int64_t{h.columns} + 1) < static_cast<std::int64_t>(kHeaderBytes))
        return Outcome(Status::damaged,
                       std::to_string(h.columns) + " columns: records shorter than the header (23 columns at least)");
    if (h.planes != 1)
        return Outcome(Status::damaged, "z count " + std::to_string(h.planes) + " (1 expected)");
    if (!(std::isfinite(h.west) && std::isfinite(h.south) && std::isfinite(h.lonStep) && std::isfinite(h.latStep) &&
          h.lonStep > 0 && h.latStep > 0))
        return Outcome(Status::damaged, "origin or spacing unusable");
    if (h.angle != 0.0f)
    {
        char text[64];
        std::snprintf(text, sizeof text, "a rotated lattice (angle %g)", static_cast<double>(h.angle));
        return Outcome(Status::damaged, text);
    }
    if (std::int64_t{h.columns} * h.rows > limits.maxNodes)
        return Outcome(Status::tooLarge, "more nodes than the limit");
    const std::uint64_t needed = (std::uint64_t(h.rows) + 1) * (4 * (std::uint64_t(h.columns) + 1));
    if (size < needed)
        return Outcome(Status::damaged, "shorter than its rows (" + std::to_string(needed) + " bytes needed, " +
                                            std::to_string(size) + " held)");
    return Outcome();
}

// The header's float32 degrees as the whole arc-seconds they round, where
// they are that rounding: a spacing of 10' or an origin at 8 20' comes out
// exact, so that the lattice's S is found.
double wholeSeconds(float v)
{
    const double s = std::round(static_cast<double>(v) * kSecondsPerDegree) / kSecondsPerDegree;
    return static_cast<float>(s) == v ? s : static_cast<double>(v);
}

bool sameLattice(const Header &a, const Header &b)
{
    return a.columns == b.columns && a.rows == b.rows && a.planes == b.planes && a.west == b.west &&
           a.lonStep == b.lonStep && a.south == b.south && a.latStep == b.latStep && a.angle == b.angle;
}

bool isNadcon(const unsigned char *bytes, std::size_t size)
{
    return hasFormatMark(SourceFormat::nadcon, bytes, size);
}

bool endsWith(const std::string &s, const char *tail)
{
    const std::size_t n = std::strlen(tail);
    return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

std::size_t nadconFileBytes(const unsigned char *bytes, std::size_t size)
{
    if (!isNadcon(bytes, size))
        return 0;
    const Header h = header(bytes);
    if (h.columns < 1 || h.rows < 0)
        return 0;
    const std::uint64_t n = (std::uint64_t(h.rows) + 1) * (4 * (std::uint64_t(h.columns) + 1));
    return n <= size ? static_cast<std::size_t>(n) : 0;
}

Outcome readNadcon(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    const std::size_t las = nadconFileBytes(bytes, size);
    if (las == 0 || las == size)
        return Outcome(Status::damaged,
                       "a NADCON file is one of a pair (.las and .los): import it by its path, or give the .las "
                       "bytes followed by the .los bytes");
    return readNadconPair(bytes, las, bytes + las, size - las, "NADCON", out, limits);
}

bool nadconPair(const std::string &path, std::string *las, std::string *los)
{
    const std::string stem = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0);
    for (const auto &[l, o] : {std::pair{".las", ".los"}, std::pair{".LAS", ".LOS"}}) {
        if (endsWith(path, l) || endsWith(path, o)) {
            *las = stem + l;
            *los = stem + o;
            return true;
        }
    }
    return false;
}

Outcome readNadconPair(const unsigned char *las, std::size_t lasSize, const unsigned char *los, std::size_t losSize,
                       const std::string &name, SourceGrid *out, const ReadLimits &limits)
{
    if (!isNadcon(las, lasSize))
        return Outcome(Status::damaged, ".las: not a NADCON file (no NADGRD at byte 56)");
    if (!isNadcon(los, losSize))
        return Outcome(Status::damaged, ".los: not a NADCON file (no NADGRD at byte 56)");
    const Header h = header(las);
    for (const auto &[file, bytes, size] : {std::tuple{".las: ", las, lasSize}, std::tuple{".los: ", los, losSize}})
        if (Outcome why = checkHeader(header(bytes), size, limits); !why.ok()) {
            why.text = file + why.text;
            return why;
        }
    if (!sameLattice(h, header(los)))
        return Outcome(Status::damaged, "the .las and .los headers describe different lattices");

    Subgrid s;
    s.name = name;
    s.west = wholeSeconds(h.west);
    s.south = wholeSeconds(h.south);
    s.lonStep = wholeSeconds(h.lonStep);
    s.latStep = wholeSeconds(h.latStep);
    s.columns = h.columns;
    s.rows = h.rows;
    s.parent = -1;
    s.unitDegrees = 1.0 / kSecondsPerDegree;
    if (!(std::isfinite(s.east()) && std::isfinite(s.north())))
        return Outcome(Status::damaged, "extent unusable");
    const std::size_t nodes = static_cast<std::size_t>(h.columns) * static_cast<std::size_t>(h.rows);
    s.latShift.resize(nodes);
    s.lonShift.resize(nodes);
    const std::size_t record = 4 * (static_cast<std::size_t>(h.columns) + 1);
    for (std::size_t row = 0; row < static_cast<std::size_t>(h.rows); ++row)
        for (std::size_t c = 0; c < static_cast<std::size_t>(h.columns); ++c) {
            const std::size_t at = (row + 1) * record + 4 + 4 * c;
            const std::size_t i = row * static_cast<std::size_t>(h.columns) + c;
            s.latShift[i] = f32(las + at);
            s.lonShift[i] = -f32(los + at);
            if (!std::isfinite(s.latShift[i]) || !std::isfinite(s.lonShift[i]))
                return Outcome(Status::damaged, "the shift at row " + std::to_string(row) + ", column " +
                                                    std::to_string(c) + " is not finite");
        }
    SourceGrid g;
    g.subgrids.push_back(std::move(s));
    *out = std::move(g);
    return Outcome();
}

}  // namespace dravin::import
