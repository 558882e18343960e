/*
 * Passes the importer's plain values to the library's encoders, loader and lookup, and turns a
 * refused load into text, keeping no state between calls.
 */
#include "core_calls.h"

#include "grid_format.h"
#include "grid_loader.h"
#include "grid_range.h"
#include "grid_tag.h"
#include "interpolation.h"
#include "offset_grid.h"

namespace dravin::import::core {

// The importer's header restates both sizes without including the library's, so a layout change on
// one side alone stops the build here.
static_assert(kHeaderBytes == dravin::kHeaderSize && kRecordBytes == dravin::kRecordSize,
              "the grid file's layout");

void encodeHeader(std::int32_t s, std::int64_t records, std::int32_t xMin, std::int32_t xMax,
                  std::int32_t yMin, std::int32_t yMax, unsigned char *out)
{
    dravin::encodeGridHeader(dravin::GridHeader{s, records, xMin, xMax, yMin, yMax}, out);
}

void encodeTag(const GridTag &tag, unsigned char *header)
{
    dravin::encodeGridTag(tag, header);
}

void encodeRecord(float x, float y, double shiftedX, double shiftedY, unsigned char *out)
{
    dravin::encodeGridRecord(x, y, shiftedX, shiftedY, out);
}

float storedUnits(float degrees)
{
    // Encoding and then decoding with the loader's own reader gives the same rounding as a loaded
    // position; only x is read back, so the other fields are filler.
    unsigned char record[kRecordBytes];
    dravin::encodeGridRecord(degrees, 0.0f, 0.0, 0.0, record);
    return dravin::readScaledFloat32(record);
}

bool loadBytes(const std::vector<unsigned char> &bytes, OffsetGrid *grid, std::string *why)
{
    const dravin::LoadResult loaded = dravin::loadGridFromMemory(bytes.data(), bytes.size(), grid);
    if (dravin::succeeded(loaded))
        return true;
    char text[160];
    dravin::describeLoadFailure(loaded, text, sizeof text);
    *why = text;
    return false;
}

bool offsetAt(const OffsetGrid &grid, double lon, double lat, double *dLon, double *dLat)
{
    // Tested first because the lookup answers zero outside the grid, which would pass for a real
    // zero shift; dLon and dLat then stay unwritten.
    if (!dravin::insideGrid(grid, lat, lon))
        return false;
    const GeoPoint d = dravin::interpolateOffset(grid, lat, lon);
    *dLon = d.x;
    *dLat = d.y;
    return true;
}

}  // namespace dravin::import::core
