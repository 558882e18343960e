#include <windows.h>

#include "threads.h"

namespace dravin::grid_api {
namespace {

DWORD WINAPI runTask(LPVOID argument)
{
    const PartTask *task = static_cast<const PartTask *>(argument);
    task->work(task->context, task->part);
    return 0;
}

}  // namespace

int processorCount()
{
    DWORD_PTR process = 0, system = 0;
    int n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1)
            ++n;
    if (n == 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        n = static_cast<int>(info.dwNumberOfProcessors);
    }
    return n > 0 ? (n < kMostParts ? n : kMostParts) : 1;
}

void runParts(int parts, void (*work)(void *, int), void *context)
{
    if (parts > kMostParts)
        parts = kMostParts;
    PartTask tasks[kMostParts];
    HANDLE threads[kMostParts] = {};
    for (int p = 1; p < parts; ++p) {
        tasks[p] = PartTask{work, context, p};
        threads[p] = CreateThread(nullptr, 0, runTask, &tasks[p], 0, nullptr);
    }
    work(context, 0);
    for (int p = 1; p < parts; ++p) {
        if (threads[p] != nullptr) {
            WaitForSingleObject(threads[p], INFINITE);
            CloseHandle(threads[p]);
        } else {
            work(context, p);
        }
    }
}

}  // namespace dravin::grid_api
