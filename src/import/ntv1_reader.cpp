// NTv1, the older Canadian grid shift file: big-endian, a header of 12
// records of 16 bytes (an 8-character name, an 8-byte value), then the
// nodes.  Records 2 to 7 hold S LAT, N LAT, E LONG, W LONG (degrees,
// longitudes positive west), N GRID and W GRID (the latitude and longitude
// spacings, degrees); record 1 holds the count of records (12) and records
// 9 and 10 the two systems.  Each node is two doubles, the latitude shift
// and the longitude shift positive west, arc-seconds, from the south-east
// corner, running west along each row, rows running north.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "record_fields.h"
#include "source_readers.h"

namespace dravin::import {
namespace {

constexpr std::size_t kRecord = 16;
constexpr std::size_t kHeaderBytes = 12 * kRecord;
constexpr std::size_t kNodeBytes = 16;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerSecond = kPi / 180.0 / 3600.0;

}  // namespace

Outcome readNtv1(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    if (size < kHeaderBytes)
        return Outcome(Status::damaged, "NTv1: file ends inside its header");
    const RecordFields f(bytes, true);
    const std::uint32_t records = f.u32(8);
    if (records != 12)
        return Outcome(Status::damaged, "NTv1: the header's record count is " + std::to_string(records) + ", not 12");
    const double south = f.f64(kRecord + 8), north = f.f64(2 * kRecord + 8);
    const double eastW = f.f64(3 * kRecord + 8), westW = f.f64(4 * kRecord + 8);
    const double latInc = f.f64(5 * kRecord + 8), lonInc = f.f64(6 * kRecord + 8);
    Subgrid s;
    if (!stepsCount(south, north, latInc, &s.rows))
        return Outcome(Status::damaged, "NTv1: latitude extent or spacing unusable (S LAT, N LAT, N GRID)");
    if (!stepsCount(eastW, westW, lonInc, &s.columns))
        return Outcome(Status::damaged, "NTv1: longitude extent or spacing unusable (E LONG, W LONG, W GRID)");
    if (s.rows < 2 || s.columns < 2)
        return Outcome(Status::damaged, "NTv1: fewer than two nodes along an axis");
    const std::int64_t nodes = std::int64_t{s.rows} * s.columns;
    if (static_cast<std::uint64_t>(nodes) > (size - kHeaderBytes) / kNodeBytes)
        return Outcome(Status::damaged, "NTv1: " + std::to_string(s.columns) + " x " + std::to_string(s.rows) +
               " nodes, more than the file holds (" + std::to_string((size - kHeaderBytes) / kNodeBytes) + ")");
    if (nodes > limits.maxNodes)
        return Outcome(Status::tooLarge, "NTv1: more nodes than the limit of " + std::to_string(limits.maxNodes));

    s.name = "NTv1";
    s.west = -westW;
    s.south = south;
    s.lonStep = lonInc;
    s.latStep = latInc;
    s.parent = -1;
    // The shifts as PROJ holds them: float32 radians.
    s.unitDegrees = 180.0 / kPi;
    s.latShift.resize(static_cast<std::size_t>(nodes));
    s.lonShift.resize(static_cast<std::size_t>(nodes));
    std::size_t at = kHeaderBytes;
    for (std::int32_t row = 0; row < s.rows; ++row)
        for (std::int32_t k = 0; k < s.columns; ++k) {
            const std::size_t i = static_cast<std::size_t>(row) * s.columns + (s.columns - 1 - k);
            const double lat = f.f64(at), lonWest = f.f64(at + 8);
            if (!(std::fabs(lat) < kMostNtv1Seconds) || !(std::fabs(lonWest) < kMostNtv1Seconds))
                return Outcome(Status::damaged, "NTv1: the shift at row " + std::to_string(row) + ", column " +
                       std::to_string(s.columns - 1 - k) + " is not a finite number of arc-seconds");
            s.latShift[i] = static_cast<float>(lat * kRadiansPerSecond);
            s.lonShift[i] = -static_cast<float>(lonWest * kRadiansPerSecond);
            at += kNodeBytes;
        }
    SourceGrid g;
    g.sourceName = f.text(8 * kRecord + 8);
    g.targetName = f.text(9 * kRecord + 8);
    g.subgrids.push_back(std::move(s));
    *out = std::move(g);
    return Outcome();
}

}  // namespace dravin::import
