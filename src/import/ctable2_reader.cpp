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

#include "record_fields.h"
#include "source_readers.h"

namespace dravin::import {
namespace {

constexpr std::size_t kHeaderBytes = 160;
constexpr std::size_t kDescriptionAt = 16, kDescriptionBytes = 80;
constexpr std::size_t kLatticeAt = 96, kCountsAt = 128;
constexpr std::size_t kNodeBytes = 8;
constexpr double kPi = 3.14159265358979323846;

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

Outcome readCtable2(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    if (size < kHeaderBytes)
        return Outcome(Status::damaged, "CTable2: file ends inside its header");
    constexpr double kDegrees = 180.0 / kPi;
    const RecordFields f(bytes, false);
    const double west = f.f64(kLatticeAt) * kDegrees, south = f.f64(kLatticeAt + 8) * kDegrees;
    const double lonStep = f.f64(kLatticeAt + 16) * kDegrees, latStep = f.f64(kLatticeAt + 24) * kDegrees;
    const std::int32_t columns = f.i32(kCountsAt);
    const std::int32_t rows = f.i32(kCountsAt + 4);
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
    std::size_t at = kHeaderBytes;
    for (std::size_t i = 0; i < static_cast<std::size_t>(nodes); ++i, at += kNodeBytes) {
        const float lonWest = f.f32(at), lat = f.f32(at + 4);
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
