// Splitting a call's points across threads.
#ifndef DRAVIN_GRID_API_POINT_SPLIT_H
#define DRAVIN_GRID_API_POINT_SPLIT_H

#include <cstddef>

#include "threads.h"

namespace dravin::grid_api {

// Fewer points than this a part are not worth a thread.
constexpr std::size_t kPointsPerPartAtLeast = 16384;

// A part's points go in about this many chunks, each of this many points
// at least and at most, a multiple of kChunkMultiple.
constexpr std::size_t kChunksPerPart = 8;
constexpr std::size_t kSmallestChunk = 2048;
constexpr std::size_t kLargestChunk = 65536;
constexpr std::size_t kChunkMultiple = 64;

// How many parts n points go in for a thread count (0: every processor).
int partCount(std::size_t n, int threads);

// The points of one chunk for n points in that many parts, by the
// constants above.
std::size_t chunkSize(std::size_t n, int parts);

// Calls work(first, count) over consecutive runs that together cover
// 0 .. n - 1, in chunks worked at once.  The chunks start at multiples of
// 64, so each kernel's blocks fall where they fall in one run.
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
