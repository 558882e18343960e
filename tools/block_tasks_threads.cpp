/*
 * Runs work through std::async; the future in State links start() to wait() and the destructor.
 */
#include <future>
#include <thread>

#include "block_tasks.h"

namespace tool {

unsigned blockWorkers()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

struct BlockTask::State {
    std::future<void> done;
};

BlockTask::BlockTask() : state_(std::make_unique<State>()) {}

BlockTask::~BlockTask()
{
    if (state_->done.valid())
        state_->done.wait();
}

void BlockTask::start(Work work, void *argument)
{
    state_->done = std::async(std::launch::async, work, argument);
}

void BlockTask::wait()
{
    // get() rethrows what the work threw and empties the future, so another wait() returns at
    // once.
    if (state_->done.valid())
        state_->done.get();
}

}  // namespace tool
