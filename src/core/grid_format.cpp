/*
 * Turns a header's bytes into fields and judges them against the source's size. The checks gather
 * their problems in a fixed order and checkHeader keeps just the first, so moving a check changes
 * the failure that a load reports.
 */
#include "grid_format.h"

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
                       DravinLoadFailure problems[kMaxHeaderProblems])
{
    int n = 0;
    if (fileSize < kHeaderSize) {
        problems[n++] = DRAVIN_LOAD_HEADER_TRUNCATED;
        return n;  // the fields themselves are not all there
    }
    const std::int64_t s = h.subdivisions;
    if (s <= 0)
        problems[n++] = DRAVIN_LOAD_SUBDIVISIONS_NOT_POSITIVE;
    // The first S records fill the table of subdivision starts.
    if (h.recordCount < s || h.recordCount < 0)
        problems[n++] = DRAVIN_LOAD_RECORD_COUNT_TOO_SMALL;

    // The span is taken in 64 bits: bounds of -2000000000 and 2000000000 give 4000000000, which
    // int32 can't hold.
    const bool xEmpty = std::int64_t{h.xMax} - h.xMin <= 0;
    const bool yEmpty = std::int64_t{h.yMax} - h.yMin <= 0;
    if (xEmpty)
        problems[n++] = DRAVIN_LOAD_X_BOUNDS_EMPTY;
    if (yEmpty)
        problems[n++] = DRAVIN_LOAD_Y_BOUNDS_EMPTY;

    if (s > 0 && !xEmpty && !yEmpty) {
        const GridShape shape = gridShape(h);
        if (!shape.fitsIndices)
            problems[n++] = DRAVIN_LOAD_GRID_TOO_LARGE;
        else if (h.recordCount < samplesDeclared(shape))
            problems[n++] = DRAVIN_LOAD_RECORDS_BELOW_BOUNDS;
    }

    // Dividing the size avoids the overflow that recordCount * kRecordSize could cause. A file of
    // 200 bytes has room for (200 - 128) / 24 = 3 records; bytes left over are accepted.
    if (h.recordCount >= 0 && h.recordCount > (fileSize - kHeaderSize) / kRecordSize)
        problems[n++] = DRAVIN_LOAD_FILE_SHORTER_THAN_RECORDS;
    return n;
}

DravinLoadFailure checkHeader(const GridHeader &h, std::int64_t fileSize)
{
    DravinLoadFailure problems[kMaxHeaderProblems];
    return listHeaderProblems(h, fileSize, problems) > 0 ? problems[0] : DRAVIN_LOAD_OK;
}

}  // namespace dravin
