/*
 * Runs the work inside start() on the caller's thread, leaving wait() nothing to do.
 */
#include "block_tasks.h"

namespace tool {

unsigned blockWorkers()
{
    return 1;
}

struct BlockTask::State {};

BlockTask::BlockTask() = default;
BlockTask::~BlockTask() = default;

void BlockTask::start(Work work, void *argument)
{
    work(argument);
}

void BlockTask::wait()
{
}

}  // namespace tool
