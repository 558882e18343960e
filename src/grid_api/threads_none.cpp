// A platform without threads (the browser build): every call works all
// its chunks on the calling thread.
#include "threads.h"

namespace dravin::grid_api {

int processorCount()
{
    return 1;
}

void runChunks(int, Chunks *chunks)
{
    claimChunks(chunks);
}

}  // namespace dravin::grid_api
