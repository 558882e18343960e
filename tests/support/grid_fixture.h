// Builds offset grid files in memory and on disk for the tests: a header, a
// list of records laid out row by row as the lookup expects, encoded
// big-endian byte by byte.
#ifndef DRAVIN_TESTS_GRID_FIXTURE_H
#define DRAVIN_TESTS_GRID_FIXTURE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

struct Header {
    std::int32_t subdivisions = 1;
    std::int64_t recordCount = 0;
    std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

// One sample as the file holds it: GPS position (float32 degrees) and the
// same point in the shifted system (float64 degrees).
struct Record {
    float x = 0, y = 0;
    double shiftedX = 0, shiftedY = 0;
};

// The offset, in degrees, of the shifted system at a GPS point.
using Field = std::function<void(double x, double y, double *dx, double *dy)>;

// A smooth field of a few tens of metres, different on each axis.
void smoothField(double x, double y, double *dx, double *dy);

struct Grid {
    Header header;
    std::vector<Record> records;
};

// A grid whose samples sit at even 1/S steps: the full rows of the bounds,
// and with extraRow the row past the last plus the one record after it,
// which the lookup reads on the upper edges.
Grid makeGrid(std::int32_t s, std::int32_t xMin, std::int32_t xMax, std::int32_t yMin,
              std::int32_t yMax, bool extraRow, const Field &field = smoothField);

// The file's bytes.  headerFill goes into the uninterpreted bytes 28..127.
std::string encode(const Grid &grid, unsigned char headerFill = 0);
std::string encodeHeader(const Header &header, unsigned char headerFill = 0);
std::string encodeRecord(const Record &record);

// Writes bytes to a fresh file in the test's temporary folder; returns its path.
std::string writeTempFile(const std::string &name, const std::string &bytes);

}  // namespace fixture

#endif
