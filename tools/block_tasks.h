// Work on a block run beside the caller: on a thread of its own where the
// build has threads (block_tasks_threads.cpp), at once where it has none
// (block_tasks_serial.cpp, the MinGW build).
#ifndef DRAVIN_TOOL_BLOCK_TASKS_H
#define DRAVIN_TOOL_BLOCK_TASKS_H

#include <memory>

namespace tool {

// How many blocks are worth having in work at once: the machine's threads,
// 1 without threads.
unsigned blockWorkers();

class BlockTask {
public:
    using Work = void (*)(void *argument);
    BlockTask();
    ~BlockTask();  // waits for work started
    BlockTask(const BlockTask &) = delete;
    BlockTask &operator=(const BlockTask &) = delete;

    void start(Work work, void *argument);
    void wait();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tool

#endif
