// The grid file format, every rule of it: sizes, the big-endian fields read
// and written, the header and records, the header checks, the subdivision
// start of a record and the shape arithmetic.  Shifts make the fields
// independent of the host's byte order.
#ifndef DRAVIN_GRID_FORMAT_H
#define DRAVIN_GRID_FORMAT_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "load_failure.h"
#include "offset_grid.h"

namespace dravin {

// Bytes 28 to 127 of the header are no field of the load: the loader and
// the lookup read none of them.  An imported grid carries its defined-area
// tag there (grid_tag.h), which the grid API, the tool and the bindings read.
constexpr int kHeaderSize = 128;
constexpr int kRecordSize = 24;   // float32 x, float32 y, float64 x, float64 y

// ---- fields --------------------------------------------------------------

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

// A position's float32 degrees as a load stores them: scaled to grid units
// in double precision and rounded back to float32 (nearest, ties to even),
// so positions keep single precision.
inline float storedGridUnits(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * kUnitsPerDegreeF64);
}

// A float32 in degrees, read and stored as storedGridUnits has it.
inline float readScaledFloat32(const unsigned char *p)
{
    const std::uint32_t bits = readUint32BE(p);
    float degrees;
    std::memcpy(&degrees, &bits, sizeof degrees);
    return storedGridUnits(degrees);
}

inline double readFloat64BE(const unsigned char *p)
{
    const std::uint64_t bits = readUint64BE(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A float64 in degrees, scaled to grid units in double precision.
inline double readScaledFloat64(const unsigned char *p)
{
    return readFloat64BE(p) * kUnitsPerDegreeF64;
}

inline void writeUint32BE(unsigned char *p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline void writeUint64BE(unsigned char *p, std::uint64_t v)
{
    writeUint32BE(p, static_cast<std::uint32_t>(v >> 32));
    writeUint32BE(p + 4, static_cast<std::uint32_t>(v));
}

inline void writeFloat32BE(unsigned char *p, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeUint32BE(p, bits);
}

inline void writeFloat64BE(unsigned char *p, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeUint64BE(p, bits);
}

// ---- header --------------------------------------------------------------

struct GridHeader {
    std::int32_t subdivisions;
    std::int64_t recordCount;
    std::int32_t xMin, xMax;
    std::int32_t yMin, yMax;
};

GridHeader decodeHeader(const unsigned char *bytes);

// The 128-byte header; bytes 28 to 127 are zero.
void encodeGridHeader(const GridHeader &header, unsigned char *out);

// ---- records -------------------------------------------------------------

// One record as the loader holds it: the position in grid units rounded to
// float32, the shifted position in grid units.
struct GridRecord {
    float x, y;
    double shiftedX, shiftedY;
};

inline GridRecord decodeRecord(const unsigned char *p)
{
    return GridRecord{readScaledFloat32(p), readScaledFloat32(p + 4), readScaledFloat64(p + 8),
                      readScaledFloat64(p + 16)};
}

// A NaN or infinity read, or a value that overflows once scaled, would
// poison every cell that touches the sample.
inline bool recordFinite(const GridRecord &r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.shiftedX) &&
           std::isfinite(r.shiftedY);
}

// One 24-byte record: the sample's position (float32 degrees) and the same
// point in the shifted system (float64 degrees).
void encodeGridRecord(float x, float y, double shiftedX, double shiftedY, unsigned char *out);

// ---- subdivision starts --------------------------------------------------

// Whether x (grid units) can start a subdivision: its floor must fit int32.
inline bool startInRange(float x)
{
    return x >= -2147483648.0f && x < 2147483648.0f;
}

// The start inside its degree, 0 .. K - 1, of the subdivision that a record
// of the first row with x (grid units, startInRange) opens.  Floor and a
// non-negative remainder put a point left of zero degrees in its own
// subdivision.
inline float subdivisionStart(float x)
{
    std::int64_t whole = static_cast<std::int32_t>(std::floor(x)) % kUnitsPerDegree;
    if (whole < 0)
        whole += kUnitsPerDegree;
    return static_cast<float>(whole);
}

// ---- shape ---------------------------------------------------------------

// The sample layout the bounds declare.  fitsIndices is false when S or a
// span is not positive, or when the lookup's int32 sample indices, up to one
// row past the last row, would overflow; the counts are then zero.
struct GridShape {
    bool fitsIndices;
    std::int64_t rowStride;  // samples per row: spanX * S
    std::int64_t rows;       // rows the bounds declare: spanY * S
    std::int64_t rowsRead;   // rows a lookup reads: rows + 1
};

inline GridShape gridShape(std::int64_t s, std::int32_t xMin, std::int32_t xMax, std::int32_t yMin,
                           std::int32_t yMax)
{
    // Spans in 64 bits: the difference of two int32 bounds may not fit int32.
    const std::int64_t spanX = std::int64_t{xMax} - xMin;
    const std::int64_t spanY = std::int64_t{yMax} - yMin;
    if (s <= 0 || spanX <= 0 || spanY <= 0)
        return GridShape{};
    // Each factor is checked first so that the product itself cannot
    // overflow.
    const std::int64_t rowStride = spanX * s;
    const std::int64_t rows = spanY * s;
    if (rowStride > INT32_MAX || rows + 1 > INT32_MAX || (rows + 1) * rowStride > INT32_MAX)
        return GridShape{};
    return GridShape{true, rowStride, rows, rows + 1};
}

inline GridShape gridShape(const GridHeader &h)
{
    return gridShape(h.subdivisions, h.xMin, h.xMax, h.yMin, h.yMax);
}

// Records every lower corner of a cell inside the bounds needs.
inline std::int64_t samplesDeclared(const GridShape &shape)
{
    return shape.rows * shape.rowStride;
}

// Records that also hold every upper and right corner a lookup reads: inside
// the range a lower corner lies at most in the last column of the last row,
// so the corner furthest on is (rows - 1) * rowStride + (rowStride - 1) +
// rowStride + 1.
inline std::int64_t samplesWithCorners(const GridShape &shape)
{
    return shape.rows * shape.rowStride + shape.rowStride + 1;
}

// ---- header checks -------------------------------------------------------

// The most failures listHeaderProblems can give for one header.
constexpr int kMaxHeaderProblems = 8;

// Puts in problems every reason why the header describes no grid that the
// lookup can index or a file of fileSize bytes can't hold all its records,
// in the order the checks run; returns how many.  A check that needs values
// an earlier one refused is left out.
int listHeaderProblems(const GridHeader &header, std::int64_t fileSize,
                       DravinLoadFailure problems[kMaxHeaderProblems]);

// DRAVIN_LOAD_OK when the header is accepted; otherwise the first of
// listHeaderProblems, the one a load reports.
DravinLoadFailure checkHeader(const GridHeader &header, std::int64_t fileSize);

}  // namespace dravin

#endif
