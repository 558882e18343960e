#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "threads.h"

namespace dravin::grid_api {
namespace {

// A call that wants helpers from the pool, on its caller's stack.
struct PooledCall {
    Chunks *chunks;
    int wanted;           // helpers it may still take
    int working;          // helpers on it now
    PooledCall *next;     // in the list of calls that want helpers
};

// Threads kept between calls: each waits for a call that wants a helper,
// works its chunks with it, and ends after a while with none.  All of it
// initialised before the program runs any code, so the library runs
// nothing when it is loaded.
struct Pool {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t wanted = {};                        // a call wants helpers;
                                                       // set up at first use
    pthread_cond_t left = PTHREAD_COND_INITIALIZER;    // a helper left a call
    pthread_cond_t ended = PTHREAD_COND_INITIALIZER;   // a thread ended
    PooledCall *calls = nullptr;
    int threads = 0;
    int idle = 0;
    bool stopping = false;   // the library is being unloaded
    // The thread that ended last, not yet joined.  Each thread that ends
    // joins the one before it, so joining this one joins them all.
    pthread_t lastEnded = {};
    bool haveEnded = false;
};
constinit Pool pool;

// The idle wait is timed on the monotonic clock, which a change of the
// system's time does not move.
void setUpWait()
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&pool.wanted, &attributes);
    pthread_condattr_destroy(&attributes);
}

// A child of fork() has none of the pool's threads, and perhaps a lock one
// of them held: it starts with an empty pool.
void emptyPoolInChild()
{
    pool.lock = PTHREAD_MUTEX_INITIALIZER;
    setUpWait();
    pool.left = PTHREAD_COND_INITIALIZER;
    pool.ended = PTHREAD_COND_INITIALIZER;
    pool.calls = nullptr;
    pool.threads = 0;
    pool.idle = 0;
    pool.stopping = false;
    pool.haveEnded = false;
}

pthread_once_t setUp = PTHREAD_ONCE_INIT;

void setUpPool()
{
    setUpWait();
    pthread_atfork(nullptr, nullptr, emptyPoolInChild);
}

// Called with the lock held; returns with it released.  The thread is
// joined by the next one to end, or at unload.
void *endPoolThread()
{
    const bool joinPrevious = pool.haveEnded;
    const pthread_t previous = pool.lastEnded;
    pool.lastEnded = pthread_self();
    pool.haveEnded = true;
    --pool.threads;
    pthread_cond_broadcast(&pool.ended);
    pthread_mutex_unlock(&pool.lock);
    if (joinPrevious)
        pthread_join(previous, nullptr);
    return nullptr;
}

void *poolThread(void *)
{
    pthread_mutex_lock(&pool.lock);
    for (;;) {
        while (pool.calls == nullptr) {
            if (pool.stopping)
                return endPoolThread();
            timespec until;
            clock_gettime(CLOCK_MONOTONIC, &until);
            until.tv_sec += kIdleSeconds;
            ++pool.idle;
            const int waited = pthread_cond_timedwait(&pool.wanted, &pool.lock, &until);
            --pool.idle;
            if (waited == ETIMEDOUT && pool.calls == nullptr)
                return endPoolThread();
        }
        PooledCall *call = pool.calls;
        ++call->working;
        if (--call->wanted == 0)
            pool.calls = call->next;
        pthread_mutex_unlock(&pool.lock);
        claimChunks(call->chunks);
        pthread_mutex_lock(&pool.lock);
        if (--call->working == 0)
            pthread_cond_broadcast(&pool.left);
    }
}

// Run when the library is unloaded (dlclose, or the end of the process):
// no pool thread may still run its code once it is unmapped, so each is
// told to end and joined.  Not a static object's destructor, which would
// have to be registered by code run at load.
__attribute__((destructor)) void joinPoolThreads()
{
    pthread_mutex_lock(&pool.lock);
    pool.stopping = true;
    if (pool.threads > 0)
        pthread_cond_broadcast(&pool.wanted);
    while (pool.threads > 0)
        pthread_cond_wait(&pool.ended, &pool.lock);
    const bool join = pool.haveEnded;
    pool.haveEnded = false;
    pthread_mutex_unlock(&pool.lock);
    if (join)
        pthread_join(pool.lastEnded, nullptr);
}

// Starts a pool thread; false where none can be started.
bool startPoolThread()
{
    pthread_t thread;
    return pthread_create(&thread, nullptr, poolThread, nullptr) == 0;
}

void runPooled(int parts, Chunks *chunks)
{
    pthread_once(&setUp, setUpPool);
    PooledCall call = {chunks, parts - 1, 0, nullptr};
    pthread_mutex_lock(&pool.lock);
    if (pool.stopping) {
        // A call made while the process ends: on the calling thread.
        pthread_mutex_unlock(&pool.lock);
        claimChunks(chunks);
        return;
    }
    call.next = pool.calls;
    pool.calls = &call;
    // Threads for the helpers the idle ones don't cover.
    for (int missing = call.wanted - pool.idle; missing > 0 && pool.threads < kMostParts; --missing) {
        if (!startPoolThread())
            break;
        ++pool.threads;
    }
    pthread_cond_broadcast(&pool.wanted);
    pthread_mutex_unlock(&pool.lock);

    claimChunks(chunks);

    pthread_mutex_lock(&pool.lock);
    // No helper joins the call once its chunks are all taken.
    for (PooledCall **p = &pool.calls; *p != nullptr; p = &(*p)->next)
        if (*p == &call) {
            *p = call.next;
            break;
        }
    while (call.working > 0)
        pthread_cond_wait(&pool.left, &pool.lock);
    pthread_mutex_unlock(&pool.lock);
}

void *runStarted(void *chunks)
{
    claimChunks(static_cast<Chunks *>(chunks));
    return nullptr;
}

// Threads of the call's own, joined at its end.
void runStartedThreads(int parts, Chunks *chunks)
{
    pthread_t threads[kMostParts];
    bool started[kMostParts] = {};
    for (int p = 1; p < parts; ++p)
        started[p] = pthread_create(&threads[p], nullptr, runStarted, chunks) == 0;
    claimChunks(chunks);
    for (int p = 1; p < parts; ++p)
        if (started[p])
            pthread_join(threads[p], nullptr);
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

void runChunks(int parts, Chunks *chunks)
{
    if (parts > kMostParts)
        parts = kMostParts;
    if (chunks->n < kPooledBelow)
        runPooled(parts, chunks);
    else
        runStartedThreads(parts, chunks);
}

}  // namespace dravin::grid_api
