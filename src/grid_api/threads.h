// Running the parts of one call at once: the platform's threads behind one
// small interface.
#ifndef DRAVIN_GRID_API_THREADS_H
#define DRAVIN_GRID_API_THREADS_H

namespace dravin::grid_api {

// The most threads one call starts.
constexpr int kMostParts = 256;

// One part of a call, as a started thread receives it.
struct PartTask {
    void (*work)(void *context, int part);
    void *context;
    int part;
};

// The processors this process may run on, at least 1.
int processorCount();

// Runs work(context, part) for every part from 0 to parts - 1 and returns
// when all have ended.  Part 0 runs on the calling thread, the others on
// threads started for them; a part whose thread cannot be started runs on
// the calling thread too.
void runParts(int parts, void (*work)(void *context, int part), void *context);

}  // namespace dravin::grid_api

#endif
