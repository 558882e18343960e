/*
 * Takes a grid from a byte source to a finished lookup: the header is read and checked, the
 * records are decoded into the grid's arrays, and the lookup is built over them. The source is
 * read strictly forwards, so each step relies on the one before having stopped at the right byte.
 * The first failure skips the remaining steps, and loadGridFromHeader, which loadGrid and
 * loadGridFromFile both end in, then releases the grid.
 */
#include "grid_loader.h"

#include "grid_file.h"
#include "grid_set_format.h"
#include "lookup_builder.h"

namespace dravin {

namespace {

// Records decoded per read: large blocks, one pass front to back.
constexpr int kRecordsPerBlock = 1024;

}  // namespace

LoadResult decodeGridHeader(const GridSource &source, GridHeader *header, unsigned char *bytes)
{
    unsigned char local[kHeaderSize];
    if (bytes == nullptr)
        bytes = local;
    if (source.read(source.context, bytes, kHeaderSize) != kHeaderSize)
        return LoadResult{DRAVIN_LOAD_HEADER_TRUNCATED, -1};
    return checkHeaderBytes(bytes, source.size, header);
}

LoadResult checkHeaderBytes(const unsigned char *bytes, std::int64_t size, GridHeader *header)
{
    // A set's mark reads as a negative S; named for what it is.
    if (hasSetMark(bytes))
        return LoadResult{DRAVIN_LOAD_GRID_SET, -1};
    *header = decodeHeader(bytes);
    // *header is filled even when the check refuses it, so the result must be looked at before the
    // fields are used.
    return LoadResult{checkHeader(*header, size), -1};
}

LoadResult decodeGridRecords(const GridSource &source, const GridHeader &h, OffsetGrid *grid)
{
    // The fields go in before the allocation, which is given nothing but the grid to take its
    // sizes from.
    grid->subdivisions = h.subdivisions;
    grid->recordCount = h.recordCount;
    grid->xMin = h.xMin;
    grid->xMax = h.xMax;
    grid->yMin = h.yMin;
    grid->yMax = h.yMax;
    grid->rowStride = static_cast<std::int32_t>(gridShape(h).rowStride);  // fits: checked
    if (!allocateGridArrays(grid))
        return LoadResult{DRAVIN_LOAD_OUT_OF_MEMORY, -1};

    unsigned char block[kRecordsPerBlock * kRecordSize];
    const std::int64_t count = grid->recordCount;
    for (std::int64_t first = 0; first < count; first += kRecordsPerBlock) {
        const std::int64_t left = count - first;
        // The last block may be short: 2500 records are read as 1024, 1024 and 452.
        const int n = left < kRecordsPerBlock ? static_cast<int>(left) : kRecordsPerBlock;
        const std::size_t bytes = static_cast<std::size_t>(n) * kRecordSize;
        if (source.read(source.context, block, bytes) != bytes)
            return LoadResult{DRAVIN_LOAD_READ_ERROR, -1};  // the file shrank or the device failed

        for (int k = 0; k < n; ++k) {
            const GridRecord r = decodeRecord(block + k * kRecordSize);
            const std::int64_t i = first + k;
            if (!recordFinite(r)) {
                // A fault in the starts before it comes first.
                const LoadResult starts = first < grid->subdivisions ? fillStarts(grid, first, i) : kLoaded;
                return succeeded(starts) ? LoadResult{DRAVIN_LOAD_RECORD_NOT_FINITE, i} : starts;
            }
            grid->positions[i] = StoredPosition{r.x, r.y};
            // The offset is taken from the position as stored, after its rounding to float32, so
            // that position plus offset still leads to the shifted point in double precision.
            grid->offsets[i] = GeoPoint{r.shiftedX - r.x, r.shiftedY - r.y};
        }
        // The starts are filled as soon as their records are in, so that
        // the faults come in the order of the records, before a later read
        // fails.
        if (first < grid->subdivisions) {
            // The end passed may lie beyond the last start: with S = 10 a full first block passes
            // 0 and 1024.
            const LoadResult starts = fillStarts(grid, first, first + n);
            if (!succeeded(starts))
                return starts;
        }
    }
    return kLoaded;
}

// The grid is overwritten without being released, so one that still owns arrays must be released
// by the caller first.
LoadResult loadGrid(const GridSource &source, OffsetGrid *grid, unsigned char *headerBytes,
                    HeaderAccepted onHeader)
{
    *grid = OffsetGrid{};
    unsigned char local[kHeaderSize];
    unsigned char *bytes = headerBytes != nullptr ? headerBytes : local;
    if (source.read(source.context, bytes, kHeaderSize) != kHeaderSize)
        return LoadResult{DRAVIN_LOAD_HEADER_TRUNCATED, -1};
    return loadGridFromHeader(source, bytes, grid, onHeader);
}

// The source must stand at the first record, while its size still counts the header's 128 bytes.
LoadResult loadGridFromHeader(const GridSource &source, const unsigned char *headerBytes, OffsetGrid *grid,
                              HeaderAccepted onHeader)
{
    *grid = OffsetGrid{};
    GridHeader header;
    LoadResult r = checkHeaderBytes(headerBytes, source.size, &header);
    if (succeeded(r)) {
        if (onHeader != nullptr)
            onHeader();
        r = decodeGridRecords(source, header, grid);
    }
    if (succeeded(r))
        r = buildLookup(grid);
    // decodeGridRecords leaves its arrays in place when it fails, so they are given back here.
    if (!succeeded(r))
        releaseGrid(grid);
    return r;
}

LoadResult loadGridFromFile(const char *path, OffsetGrid *grid, unsigned char *header, HeaderAccepted onHeader)
{
    *grid = OffsetGrid{};
    // A missing path or a failed open returns before loadGrid runs, so the grid has to be empty
    // already.
    return loadThroughFile(path, [&](const GridSource &source) { return loadGrid(source, grid, header, onHeader); });
}

}  // namespace dravin
