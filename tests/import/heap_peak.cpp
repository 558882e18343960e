/*
 * Counts the heap bytes in use and the highest count reached, for the tests' memory checks. Either
 * AddressSanitizer's hooks or the malloc family defined here report each block to added() and
 * removed(), which keep the shared counters. reset() takes the present count as base and peak, and
 * peakSinceReset() gives the difference, so reset() comes first. In a build with neither source
 * the counters stay at zero and measured() says so.
 */
#include "heap_peak.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define DRAVIN_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVIN_HEAP_HOOKS 1
#endif
#endif

namespace {

// Constant-initialised, so the counters are usable by allocations made before other globals are
// constructed.
std::atomic<std::int64_t> gInUse{0};
std::atomic<std::int64_t> gPeak{0};
std::atomic<std::int64_t> gBase{0};

void added(std::int64_t n)
{
    const std::int64_t now = gInUse.fetch_add(n, std::memory_order_relaxed) + n;
    std::int64_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this thread's count is stored or
    // another thread has stored one at least as high.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void removed(std::int64_t n)
{
    gInUse.fetch_sub(n, std::memory_order_relaxed);
}

}  // namespace

#if defined(DRAVIN_HEAP_HOOKS)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, std::size_t),
                                                         void (*)(const volatile void *));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void *);

namespace {

void onMalloc(const volatile void *, std::size_t n)
{
    added(static_cast<std::int64_t>(n));
}

void onFree(const volatile void *p)
{
    removed(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)));
}

const bool gHooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

bool heap_peak::measured()
{
    return gHooked;
}

#elif defined(__GLIBC__)

// The C library's own allocator behind this program's malloc: every
// allocation of the process, libtiff's and operator new's too, comes here.
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void __libc_free(void *);
std::size_t malloc_usable_size(void *);

void *malloc(std::size_t n)
{
    // The usable size is counted, not n, because free() gets only the pointer and must subtract
    // the same amount.
    void *p = __libc_malloc(n);
    if (p != nullptr)
        added(static_cast<std::int64_t>(malloc_usable_size(p)));
    return p;
}

void *calloc(std::size_t n, std::size_t size)
{
    void *p = __libc_calloc(n, size);
    if (p != nullptr)
        added(static_cast<std::int64_t>(malloc_usable_size(p)));
    return p;
}

void *realloc(void *old, std::size_t n)
{
    // Read before the call, since the old block may be gone afterwards.
    const std::int64_t before = old != nullptr ? static_cast<std::int64_t>(malloc_usable_size(old)) : 0;
    void *p = __libc_realloc(old, n);
    if (p != nullptr) {
        removed(before);
        added(static_cast<std::int64_t>(malloc_usable_size(p)));
    } else if (n == 0) {
        // A null result for size 0 means the old block was freed. For any other size it means
        // failure: the old block lives on and stays counted.
        removed(before);
    }
    return p;
}

void *memalign(std::size_t alignment, std::size_t n)
{
    void *p = __libc_memalign(alignment, n);
    if (p != nullptr)
        added(static_cast<std::int64_t>(malloc_usable_size(p)));
    return p;
}

void *aligned_alloc(std::size_t alignment, std::size_t n)
{
    // Goes through memalign above, which does the counting.
    return memalign(alignment, n);
}

int posix_memalign(void **out, std::size_t alignment, std::size_t n)
{
    void *p = memalign(alignment, n);
    if (p == nullptr)
        return 12;  // ENOMEM
    *out = p;
    return 0;
}

void free(void *p)
{
    if (p == nullptr)
        return;
    removed(static_cast<std::int64_t>(malloc_usable_size(p)));
    __libc_free(p);
}
}

bool heap_peak::measured()
{
    return true;
}

#else

bool heap_peak::measured()
{
    return false;
}

#endif

void heap_peak::reset()
{
    const std::int64_t now = gInUse.load(std::memory_order_relaxed);
    gBase.store(now, std::memory_order_relaxed);
    gPeak.store(now, std::memory_order_relaxed);
}

std::int64_t heap_peak::peakSinceReset()
{
    return gPeak.load(std::memory_order_relaxed) - gBase.load(std::memory_order_relaxed);
}
