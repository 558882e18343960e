#include <windows.h>

#include "threads.h"

namespace dravin::grid_api {
namespace {

DWORD WINAPI runStarted(LPVOID chunks)
{
    claimChunks(static_cast<Chunks *>(chunks));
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

// Threads started for the call, on every call: Windows keeps no pool, as a
// DLL can't wait for threads of its own when it is unloaded (its detach
// runs under the loader lock, which a thread needs to end).
void runChunks(int parts, Chunks *chunks)
{
    if (parts > kMostParts)
        parts = kMostParts;
    HANDLE threads[kMostParts] = {};
    for (int p = 1; p < parts; ++p)
        threads[p] = CreateThread(nullptr, 0, runStarted, chunks, 0, nullptr);
    claimChunks(chunks);
    for (int p = 1; p < parts; ++p)
        if (threads[p] != nullptr) {
            WaitForSingleObject(threads[p], INFINITE);
            CloseHandle(threads[p]);
        }
}

}  // namespace dravin::grid_api
