#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "threads.h"

namespace dravin::grid_api {
namespace {

void *runTask(void *argument)
{
    const PartTask *task = static_cast<const PartTask *>(argument);
    task->work(task->context, task->part);
    return nullptr;
}

}  // namespace

int processorCount()
{
    long n = 0;
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        n = CPU_COUNT(&set);
#endif
    if (n <= 0)
        n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n < kMostParts ? n : kMostParts) : 1;
}

void runParts(int parts, void (*work)(void *, int), void *context)
{
    if (parts > kMostParts)
        parts = kMostParts;
    PartTask tasks[kMostParts];
    pthread_t threads[kMostParts];
    bool started[kMostParts] = {};
    for (int p = 1; p < parts; ++p) {
        tasks[p] = PartTask{work, context, p};
        started[p] = pthread_create(&threads[p], nullptr, runTask, &tasks[p]) == 0;
    }
    work(context, 0);
    for (int p = 1; p < parts; ++p) {
        if (started[p])
            pthread_join(threads[p], nullptr);
        else
            work(context, p);
    }
}

}  // namespace dravin::grid_api
