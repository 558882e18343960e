// Decoders for the grid file's big-endian fields.  They take bytes rather
// than a stream so that the loader can read the file in large blocks and the
// tests can decode without a file.  Shifts make them independent of the
// host's byte order.
#ifndef DRAVIN_GRID_READERS_H
#define DRAVIN_GRID_READERS_H

#include <cstdint>
#include <cstring>

#include "offset_grid.h"

namespace dravin {

inline std::uint32_t readUint32BE(const unsigned char *p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
           (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

inline std::uint64_t readUint64BE(const unsigned char *p)
{
    return (std::uint64_t{readUint32BE(p)} << 32) | readUint32BE(p + 4);
}

inline std::int32_t readInt32BE(const unsigned char *p)
{
    return static_cast<std::int32_t>(readUint32BE(p));
}

inline std::int64_t readInt64BE(const unsigned char *p)
{
    return static_cast<std::int64_t>(readUint64BE(p));
}

// A float32 in degrees, scaled to grid units in double precision and rounded
// back to float32 (nearest, ties to even): positions keep single precision.
inline float readScaledFloat32(const unsigned char *p)
{
    const std::uint32_t bits = readUint32BE(p);
    float degrees;
    std::memcpy(&degrees, &bits, sizeof degrees);
    return static_cast<float>(static_cast<double>(degrees) * kUnitsPerDegreeF64);
}

// A float64 in degrees, scaled to grid units in double precision.
inline double readScaledFloat64(const unsigned char *p)
{
    const std::uint64_t bits = readUint64BE(p);
    double degrees;
    std::memcpy(&degrees, &bits, sizeof degrees);
    return degrees * kUnitsPerDegreeF64;
}

}  // namespace dravin

#endif
