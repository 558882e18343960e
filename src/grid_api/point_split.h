// Splitting a call's points across threads.
#ifndef DRAVIN_GRID_API_POINT_SPLIT_H
#define DRAVIN_GRID_API_POINT_SPLIT_H

#include <cstddef>

#include "threads.h"

namespace dravin::grid_api {

// How many parts n points go in for a thread count (0: every processor).
int partCount(std::size_t n, int threads);

// The points of one chunk for n points in that many parts (numbers.h:
// kChunksPerPart chunks a part, kSmallestChunk to kLargestChunk points, a
// multiple of kChunkMultiple).
std::size_t chunkSize(std::size_t n, int parts);

// Calls work(first, count) over consecutive runs that together cover
// 0 .. n - 1, in chunks worked at once.  The chunks start at multiples of
// kChunkMultiple, so each kernel's blocks fall where they fall in one run.
template <class Work>
void splitPoints(std::size_t n, int threads, const Work &work)
{
    const int parts = partCount(n, threads);
    if (parts <= 1) {
        work(std::size_t{0}, n);
        return;
    }
    Chunks chunks{[](const void *context, std::size_t first, std::size_t count) {
                      (*static_cast<const Work *>(context))(first, count);
                  },
                  &work, n, chunkSize(n, parts), {0}};
    runChunks(parts, &chunks);
}

}  // namespace dravin::grid_api

#endif
