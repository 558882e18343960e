// The grid file's 128-byte header and the checks that decide, before
// anything is allocated, whether a grid can be built from it.
#ifndef DRAVIN_GRID_HEADER_H
#define DRAVIN_GRID_HEADER_H

#include <cstdint>

namespace dravin {

constexpr int kHeaderSize = 128;  // bytes 28 to 127 are not interpreted
constexpr int kRecordSize = 24;   // float32 x, float32 y, float64 x, float64 y

struct GridHeader {
    std::int32_t subdivisions;
    std::int64_t recordCount;
    std::int32_t xMin, xMax;
    std::int32_t yMin, yMax;
};

GridHeader decodeHeader(const unsigned char *bytes);

// Returns null when the header describes a grid that the interpolation can
// index and a file of fileSize bytes holds all its records; otherwise a short
// text saying why not.
const char *checkHeader(const GridHeader &header, std::int64_t fileSize);

}  // namespace dravin

#endif
