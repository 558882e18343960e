#include "offset_grid.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "grid_allocation.h"

namespace dravin {
namespace {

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

// The table of subdivision starts: the S float starts, then the S double
// widths at the next multiple of 8 bytes, then the columns' and the rows'
// places, in one allocation.
std::size_t widthsOffset(std::int32_t s)
{
    return (static_cast<std::size_t>(s) * sizeof(float) + 7) / 8 * 8;
}

// Rows the bounds declare; within int32 for a header the load accepts.
std::size_t declaredRows(const OffsetGrid &g)
{
    const std::int64_t rows = (std::int64_t{g.yMax} - g.yMin) * g.subdivisions;
    return rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

}  // namespace

bool allocateGridArrays(OffsetGrid *grid)
{
    const std::uint64_t count = static_cast<std::uint64_t>(grid->recordCount);
    if (count > SIZE_MAX / sizeof(GeoPoint))
        return false;  // more than a 32-bit address space can hold
    const std::size_t positionBytes = static_cast<std::size_t>(count) * sizeof(StoredPosition);
    const std::size_t offsetBytes = static_cast<std::size_t>(count) * sizeof(GeoPoint);
    const std::size_t widthsAt = widthsOffset(grid->subdivisions);
    const std::size_t columnsAt = widthsAt + static_cast<std::size_t>(grid->subdivisions) * sizeof(double);
    const std::size_t rowsAt = columnsAt + static_cast<std::size_t>(grid->rowStride) * sizeof(LinePlace);
    const std::size_t tableBytes = rowsAt + declaredRows(*grid) * sizeof(LinePlace);
    unsigned char *table = static_cast<unsigned char *>(allocateGridArray(tableBytes));
    grid->subdivisionStarts = reinterpret_cast<float *>(table);
    grid->cellWidths = table != nullptr ? reinterpret_cast<double *>(table + widthsAt) : nullptr;
    grid->columnPlaces = table != nullptr ? reinterpret_cast<LinePlace *>(table + columnsAt) : nullptr;
    grid->rowPlaces = table != nullptr ? reinterpret_cast<LinePlace *>(table + rowsAt) : nullptr;
    grid->positions = static_cast<StoredPosition *>(allocateGridArray(positionBytes));
    grid->offsets = static_cast<GeoPoint *>(allocateGridArray(offsetBytes));
    preferLargePages(grid->positions, positionBytes);
    preferLargePages(grid->offsets, offsetBytes);
    return grid->subdivisionStarts != nullptr && grid->positions != nullptr &&
           grid->offsets != nullptr;
}

void releaseGrid(OffsetGrid *grid)
{
    std::free(grid->subdivisionStarts);
    std::free(grid->positions);
    std::free(grid->offsets);
    *grid = OffsetGrid{};
}

}  // namespace dravin
