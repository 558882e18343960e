#include "grid_header.h"

#include "grid_readers.h"

namespace dravin {

GridHeader decodeHeader(const unsigned char *bytes)
{
    GridHeader h;
    h.subdivisions = readInt32BE(bytes);
    h.recordCount = readInt64BE(bytes + 4);
    h.xMin = readInt32BE(bytes + 12);
    h.xMax = readInt32BE(bytes + 16);
    h.yMin = readInt32BE(bytes + 20);
    h.yMax = readInt32BE(bytes + 24);
    return h;
}

int listHeaderProblems(const GridHeader &h, std::int64_t fileSize,
                       const char *reasons[kMaxHeaderProblems])
{
    int n = 0;
    if (fileSize < kHeaderSize) {
        reasons[n++] = "file ends inside the header";
        return n;  // the fields themselves are not all there
    }
    const std::int64_t s = h.subdivisions;
    if (s <= 0)
        reasons[n++] = "subdivisions per degree not positive";
    // The first S records fill the table of subdivision starts.
    if (h.recordCount < s || h.recordCount < 0)
        reasons[n++] = "record count negative or below the subdivisions per degree";

    // Spans in 64 bits: the difference of two int32 bounds may not fit int32.
    const std::int64_t spanX = std::int64_t{h.xMax} - h.xMin;
    const std::int64_t spanY = std::int64_t{h.yMax} - h.yMin;
    if (spanX <= 0)
        reasons[n++] = "x bounds empty (xMax <= xMin)";
    if (spanY <= 0)
        reasons[n++] = "y bounds empty (yMax <= yMin)";

    if (s > 0 && spanX > 0 && spanY > 0) {
        // The lookup forms sample indices in int32, up to one row past the
        // last row of the grid; each factor is checked first so that the
        // product itself cannot overflow.
        const std::int64_t rowStride = spanX * s;
        const std::int64_t rowsRead = spanY * s + 1;
        if (rowStride > INT32_MAX || rowsRead > INT32_MAX || rowsRead * rowStride > INT32_MAX)
            reasons[n++] = "grid too large for 32-bit sample indices";
        // Every lower-corner sample of a cell inside the bounds must be
        // present.
        else if (h.recordCount < spanY * s * rowStride)
            reasons[n++] = "record count below the samples the bounds declare";
    }

    if (h.recordCount >= 0 && h.recordCount > (fileSize - kHeaderSize) / kRecordSize)
        reasons[n++] = "file shorter than its records";
    return n;
}

const char *checkHeader(const GridHeader &h, std::int64_t fileSize)
{
    const char *reasons[kMaxHeaderProblems];
    return listHeaderProblems(h, fileSize, reasons) > 0 ? reasons[0] : nullptr;
}

}  // namespace dravin
