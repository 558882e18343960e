// CTable2, PROJ's own binary grid: little-endian, a header of 160 bytes,
// "CTABLE V2" then text to byte 16, an 80-byte description, four doubles
// at byte 96 (the south-west node's longitude and latitude and the two
// spacings, radians) and two int32 at byte 128 (columns, rows).  Then the
// nodes, rows from the south, west to east inside a row, each two float32
// radians: the longitude shift positive west, then the latitude shift.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "source_readers.h"

namespace dravin::import {
namespace {

constexpr std::size_t kHeaderBytes = 160;
constexpr std::size_t kDescriptionAt = 16, kDescriptionBytes = 80;
constexpr std::size_t kLatticeAt = 96, kCountsAt = 128;
constexpr std::size_t kNodeBytes = 8;
constexpr double kPi = 3.14159265358979323846;

std::uint32_t u32(const unsigned char *b)
{
    return std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0];
}

double f64(const unsigned char *b)
{
    const std::uint64_t bits = std::uint64_t{u32(b + 4)} << 32 | u32(b);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float f32(const unsigned char *b)
{
    const std::uint32_t bits = u32(b);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The description up to its first zero, blanks at its end cut.
std::string description(const unsigned char *b)
{
    std::size_t n = 0;
    while (n < kDescriptionBytes && b[n] != '\0')
        ++n;
    while (n > 0 && (b[n - 1] == ' ' || b[n - 1] == '\n' || b[n - 1] == '\r'))
        --n;
    return std::string(reinterpret_cast<const char *>(b), n);
}

}  // namespace

bool isCtable2(const unsigned char *bytes, std::size_t size)
{
    return size >= 9 && std::memcmp(bytes, "CTABLE V2", 9) == 0;
}

Outcome readCtable2(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    if (size < kHeaderBytes)
        return Outcome(Status::damaged, "CTable2: file ends inside its header");
    constexpr double kDegrees = 180.0 / kPi;
    const double west = f64(bytes + kLatticeAt) * kDegrees, south = f64(bytes + kLatticeAt + 8) * kDegrees;
    const double lonStep = f64(bytes + kLatticeAt + 16) * kDegrees, latStep = f64(bytes + kLatticeAt + 24) * kDegrees;
    const std::int32_t columns = static_cast<std::int32_t>(u32(bytes + kCountsAt));
    const std::int32_t rows = static_cast<std::int32_t>(u32(bytes + kCountsAt + 4));
    if (!(std::isfinite(west) && std::isfinite(south) && lonStep > 0 && latStep > 0 && std::isfinite(lonStep) &&
          std::isfinite(latStep)))
        return Outcome(Status::damaged, "CTable2: origin or spacing unusable");
    if (columns < 2 || rows < 2)
        return Outcome(Status::damaged, "CTable2: fewer than two nodes along an axis (" + std::to_string(columns) +
                                            " x " + std::to_string(rows) + ")");
    const std::int64_t nodes = std::int64_t{columns} * rows;
    if (static_cast<std::uint64_t>(nodes) > (size - kHeaderBytes) / kNodeBytes)
        return Outcome(Status::damaged, "CTable2: " + std::to_string(columns) + " x " + std::to_string(rows) +
               " nodes, more than the file holds (" + std::to_string((size - kHeaderBytes) / kNodeBytes) + ")");
    if (nodes > limits.maxNodes)
        return Outcome(Status::tooLarge, "CTable2: more nodes than the limit of " + std::to_string(limits.maxNodes));

    Subgrid s;
    s.name = description(bytes + kDescriptionAt);
    if (s.name.empty())
        s.name = "CTable2";
    s.west = west;
    s.south = south;
    s.lonStep = lonStep;
    s.latStep = latStep;
    s.columns = columns;
    s.rows = rows;
    s.parent = -1;
    s.unitDegrees = kDegrees;
    s.latShift.resize(static_cast<std::size_t>(nodes));
    s.lonShift.resize(static_cast<std::size_t>(nodes));
    const unsigned char *at = bytes + kHeaderBytes;
    for (std::size_t i = 0; i < static_cast<std::size_t>(nodes); ++i, at += kNodeBytes) {
        const float lonWest = f32(at), lat = f32(at + 4);
        if (!std::isfinite(lonWest) || !std::isfinite(lat))
            return Outcome(Status::damaged, "CTable2: the shift at row " +
                                                std::to_string(i / static_cast<std::size_t>(columns)) + ", column " +
                                                std::to_string(i % static_cast<std::size_t>(columns)) +
                                                " is not finite");
        s.latShift[i] = lat;
        s.lonShift[i] = -lonWest;
    }
    SourceGrid g;
    g.subgrids.push_back(std::move(s));
    *out = std::move(g);
    return Outcome();
}

}  // namespace dravin::import
