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

// The most reasons listHeaderProblems can give for one header.
constexpr int kMaxHeaderProblems = 8;

// Puts in reasons every reason why the header describes no grid that the
// interpolation can index or a file of fileSize bytes can't hold all its
// records, each a short text, in the order the checks run; returns how many.
// A check that needs values an earlier one refused is left out.
int listHeaderProblems(const GridHeader &header, std::int64_t fileSize,
                       const char *reasons[kMaxHeaderProblems]);

// Null when the header is accepted; otherwise the first reason of
// listHeaderProblems, the one a load reports.
const char *checkHeader(const GridHeader &header, std::int64_t fileSize);

}  // namespace dravin

#endif
