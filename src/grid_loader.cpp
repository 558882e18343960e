// The loader's core: reads a grid file's bytes from a source into a new
// grid built aside, and only when all of them were read and accepted puts it
// in place of the old one.  A failed load leaves the grid loaded before
// untouched and usable.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "grid_allocation.h"
#include "grid_header.h"
#include "grid_loader.h"
#include "grid_readers.h"
#include "interpolation.h"
#include "offset_grid.h"
#include "trace.h"

namespace dravin {
namespace {

// Records decoded per read: large blocks, one pass front to back.
constexpr int kRecordsPerBlock = 1024;

// Fills grid from the records that follow the header.  Returns null on
// success, else why the records were refused; detail holds any text the
// reason refers to.
const char *readRecords(const GridSource &source, OffsetGrid *grid, char *detail,
                        std::size_t detailSize)
{
    unsigned char block[kRecordsPerBlock * kRecordSize];
    const std::int64_t count = grid->recordCount;
    const std::int32_t s = grid->subdivisions;

    for (std::int64_t first = 0; first < count; first += kRecordsPerBlock) {
        const std::int64_t left = count - first;
        const int n = left < kRecordsPerBlock ? static_cast<int>(left) : kRecordsPerBlock;
        const std::size_t bytes = static_cast<std::size_t>(n) * kRecordSize;
        if (source.read(source.context, block, bytes) != bytes)
            return "read error";  // the file shrank or the device failed

        for (int k = 0; k < n; ++k) {
            const unsigned char *record = block + k * kRecordSize;
            const std::int64_t i = first + k;
            const float xs = readScaledFloat32(record);
            const float ys = readScaledFloat32(record + 4);
            const double xShifted = readScaledFloat64(record + 8);
            const double yShifted = readScaledFloat64(record + 16);
            // A NaN or infinity read, or a value that overflows once scaled,
            // would poison every cell that touches the sample.
            if (!std::isfinite(xs) || !std::isfinite(ys) || !std::isfinite(xShifted) ||
                !std::isfinite(yShifted)) {
                std::snprintf(detail, detailSize, "record %lld is not finite in grid units",
                              static_cast<long long>(i));
                return detail;
            }

            if (i < s) {
                // The first row's x positions, taken inside their degree,
                // start the subdivisions.  Floor and a non-negative remainder
                // put a point left of zero degrees in its own subdivision.
                if (!(xs >= -2147483648.0f && xs < 2147483648.0f)) {
                    std::snprintf(detail, detailSize,
                                  "record %lld: x outside the range of subdivision starts",
                                  static_cast<long long>(i));
                    return detail;
                }
                std::int64_t whole = static_cast<std::int32_t>(std::floor(xs)) % kUnitsPerDegree;
                if (whole < 0)
                    whole += kUnitsPerDegree;
                const float start = static_cast<float>(whole);
                // Starts must rise: a zero or negative width would divide by
                // zero or fold the cell over.
                if (i > 0 && !(start > grid->subdivisionStarts[i - 1])) {
                    std::snprintf(detail, detailSize,
                                  "record %lld: subdivision starts do not increase",
                                  static_cast<long long>(i));
                    return detail;
                }
                grid->subdivisionStarts[i] = start;
            }

            grid->positions[i] = GeoPoint{xs, ys};
            grid->offsets[i] = GeoPoint{xShifted - xs, yShifted - ys};
        }
    }
    return nullptr;
}

// Asks for large pages under a big array before it is first written.
// Lookups land anywhere in the arrays, and with small pages nearly each one
// would also miss the processor's table of page addresses.  Only the part
// aligned to the large page size can use them; a refusal changes nothing.
void preferLargePages(void *array, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(array) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(array) + bytes) & ~(kLargePage - 1);
    if (array != nullptr && end > start)
        ::madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)array;
    (void)bytes;
#endif
}

// Allocates the grid's three arrays at their final sizes.
bool allocateArrays(OffsetGrid *grid)
{
    const std::uint64_t count = static_cast<std::uint64_t>(grid->recordCount);
    if (count > SIZE_MAX / sizeof(GeoPoint))
        return false;  // more than a 32-bit address space can hold
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(GeoPoint);
    // The subdivision table carries the widths behind the starts.
    grid->subdivisionStarts = static_cast<float *>(allocateGridArray(subdivisionTableBytes(grid->subdivisions)));
    grid->positions = static_cast<GeoPoint *>(allocateGridArray(bytes));
    grid->offsets = static_cast<GeoPoint *>(allocateGridArray(bytes));
    preferLargePages(grid->positions, bytes);
    preferLargePages(grid->offsets, bytes);
    return grid->subdivisionStarts != nullptr && grid->positions != nullptr &&
           grid->offsets != nullptr;
}

// Reads the source into grid.  Returns null on success, else why not.
const char *readGrid(const GridSource &source, bool traced, OffsetGrid *grid, char *detail,
                     std::size_t detailSize)
{
    unsigned char header[kHeaderSize];
    if (source.read(source.context, header, kHeaderSize) != kHeaderSize)
        return "file ends inside the header";
    const GridHeader h = decodeHeader(header);
    if (const char *why = checkHeader(h, source.size))
        return why;

    grid->subdivisions = h.subdivisions;
    grid->recordCount = h.recordCount;
    grid->xMin = h.xMin;
    grid->xMax = h.xMax;
    grid->yMin = h.yMin;
    grid->yMax = h.yMax;
    grid->rowStride = (h.xMax - h.xMin) * h.subdivisions;  // fits: checked above

    if (traced)
        trace("\nKorvel: 2 - malloc");
    if (!allocateArrays(grid))
        return "out of memory";
    if (const char *why = readRecords(source, grid, detail, detailSize))
        return why;
    prepareLookup(grid);
    return nullptr;
}

char gFailure[160];  // why the last load failed; "" after a success

void noteFailure(const char *why)
{
    std::snprintf(gFailure, sizeof gFailure, "%s", why);
}

struct MemoryCursor {
    const unsigned char *next;
    std::size_t left;
};

std::size_t readMemory(void *context, unsigned char *buffer, std::size_t bytes)
{
    MemoryCursor *cursor = static_cast<MemoryCursor *>(context);
    const std::size_t n = bytes < cursor->left ? bytes : cursor->left;
    if (n > 0)
        std::memcpy(buffer, cursor->next, n);
    cursor->next += n;
    cursor->left -= n;
    return n;
}

}  // namespace

int loadGrid(const GridSource &source, bool traced)
{
    OffsetGrid grid = {};
    char detail[96];
    if (const char *why = readGrid(source, traced, &grid, detail, sizeof detail)) {
        releaseGrid(&grid);
        noteFailure(why);
        return 0;
    }
    OffsetGrid old = gLoadedGrid;
    gLoadedGrid = grid;
    releaseGrid(&old);
    gFailure[0] = '\0';
    return 1;
}

int loadGridFromMemory(const void *bytes, std::size_t size)
{
    MemoryCursor cursor = {static_cast<const unsigned char *>(bytes), bytes != nullptr ? size : 0};
    const GridSource source = {readMemory, &cursor, static_cast<std::int64_t>(cursor.left)};
    return loadGrid(source, false);
}

const char *lastLoadFailure()
{
    return gFailure;
}

void noteLoadFailure(const char *why)
{
    noteFailure(why);
}

}  // namespace dravin
