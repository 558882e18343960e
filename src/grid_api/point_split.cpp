/*
 * Sizes the parts and chunks of a call's points, and lets threads claim the chunks through one
 * shared atomic counter.
 */
#include "point_split.h"

namespace dravin::grid_api {

int partCount(std::size_t n, int threads)
{
    const std::size_t wanted = static_cast<std::size_t>(threads > 0 ? threads : processorCount());
    // Rounded up; 0 points give 0 here and 1 part in the end.
    const std::size_t most = (n + kPointsPerPartAtLeast - 1) / kPointsPerPartAtLeast;
    std::size_t parts = wanted < most ? wanted : most;
    if (parts > static_cast<std::size_t>(kMostParts))
        parts = kMostParts;
    return parts > 0 ? static_cast<int>(parts) : 1;
}

std::size_t chunkSize(std::size_t n, int parts)
{
    std::size_t chunk = n / (static_cast<std::size_t>(parts) * kChunksPerPart);
    chunk = chunk < kSmallestChunk ? kSmallestChunk : chunk > kLargestChunk ? kLargestChunk : chunk;
    // Rounding up keeps every chunk's start on a multiple of kChunkMultiple.
    return (chunk + kChunkMultiple - 1) / kChunkMultiple * kChunkMultiple;
}

void claimChunks(Chunks *c)
{
    for (;;) {
        // Each fetch_add returns a different start, so relaxed order is enough to keep chunks
        // distinct. With n = 10 and chunk = 4 the runs are 4, 4 and 2.
        const std::size_t first = c->next.fetch_add(c->chunk, std::memory_order_relaxed);
        if (first >= c->n)
            return;
        c->work(c->context, first, c->n - first < c->chunk ? c->n - first : c->chunk);
    }
}

}  // namespace dravin::grid_api
