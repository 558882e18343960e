// Running the parts of one call at once: the platform's threads behind one
// small interface.
#ifndef DRAVIN_GRID_API_THREADS_H
#define DRAVIN_GRID_API_THREADS_H

#include <atomic>
#include <cstddef>

#include "numbers.h"

namespace dravin::grid_api {

// kMostParts, kPooledBelow, kIdleSeconds: numbers.h.

// The points of a call in chunks, each claimed by whichever thread is free
// next, so that a thread slowed down by the rest of the machine takes fewer.
struct Chunks {
    void (*work)(const void *context, std::size_t first, std::size_t count);
    const void *context;
    std::size_t n;
    std::size_t chunk;
    std::atomic<std::size_t> next;
};

// Works chunks until none is left.
void claimChunks(Chunks *chunks);

// The processors this process may run on, at least 1.
int processorCount();

// Works all the chunks on up to `parts` threads, the calling one among
// them, and returns when every chunk is done.  Where no other thread can
// be had the calling thread works them all.
void runChunks(int parts, Chunks *chunks);

}  // namespace dravin::grid_api

#endif
