// The importer's only calls into the library's grid format and loader.
// Kept in one place so that a change of their names is one edit here.
#ifndef DRAVIN_IMPORT_CORE_CALLS_H
#define DRAVIN_IMPORT_CORE_CALLS_H

#include <cstdint>
#include <string>
#include <vector>

namespace dravin {
struct OffsetGrid;
struct GridTag;
}

namespace dravin::import::core {

constexpr int kHeaderBytes = 128;
constexpr int kRecordBytes = 24;

// The grid header (bytes 28 to 127 zero) into out[0..127].
void encodeHeader(std::int32_t s, std::int64_t records, std::int32_t xMin, std::int32_t xMax,
                  std::int32_t yMin, std::int32_t yMax, unsigned char *out);
void encodeTag(const GridTag &tag, unsigned char *header);
void encodeRecord(float x, float y, double shiftedX, double shiftedY, unsigned char *out);

// A float32 position in degrees as the loader stores it, in grid units.
float storedUnits(float degrees);

// Loads a grid file's bytes into *grid, through every check of LoadFile.
// False, with why set and *grid empty, when refused; the caller releases
// the grid with releaseGrid.
bool loadBytes(const std::vector<unsigned char> &bytes, OffsetGrid *grid, std::string *why);

// The lookup's offset at (lon, lat), degrees; false outside the grid.
bool offsetAt(const OffsetGrid &grid, double lon, double lat, double *dLon, double *dLat);

}  // namespace dravin::import::core

#endif
