// Many loads in one process: memory stays flat and the last grid that loaded
// is always the one that answers.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "library_state.h"
#include "reference_model.h"
#include "refused_grids.h"

#if defined(__SANITIZE_ADDRESS__)
#define DRAVIN_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVIN_HEAP_FROM_SANITIZER 1
#endif
#endif
#ifdef DRAVIN_HEAP_FROM_SANITIZER
// The address sanitizer's own count (g++ ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define DRAVIN_HEAP_FROM_VALGRIND 1
#endif

namespace {

using testing_state::sameBits;

// Bytes the process holds on the heap.
std::size_t heapInUse()
{
#ifdef DRAVIN_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
#ifdef DRAVIN_HEAP_FROM_VALGRIND
    // Under valgrind the C library's counters see nothing: valgrind's own
    // heap, every block it finds on a leak search, is what counts there.
    if (RUNNING_ON_VALGRIND) {
        unsigned long leaked = 0, dubious = 0, reachable = 0, suppressed = 0;
        VALGRIND_DO_QUICK_LEAK_CHECK;
        VALGRIND_COUNT_LEAKS(leaked, dubious, reachable, suppressed);
        return leaked + dubious + reachable + suppressed;
    }
#endif
    return mallinfo2().uordblks;
#endif
}

struct Probe {
    double y, x;
};

std::vector<Probe> probes()
{
    std::vector<Probe> out;
    for (double y = -0.3; y < 4.4; y += 0.29)
        for (double x = -0.3; x < 4.4; x += 0.31)
            out.push_back({y, x});
    return out;
}

std::vector<GeoPoint> modelAnswers(const fixture::Grid &file, const std::vector<Probe> &points)
{
    const reference::Grid m = reference::load(file);
    std::vector<GeoPoint> out;
    for (const Probe &p : points) {
        const reference::Point mas = reference::mas(m, p.y, p.x), gps = reference::gps(m, p.y, p.x);
        out.push_back({mas.x, mas.y});
        out.push_back({gps.x, gps.y});
    }
    return out;
}

// Compares without allocating, so that the heap count sees only the loads.
bool answersAre(const std::vector<Probe> &points, const std::vector<GeoPoint> &expected)
{
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!sameBits(getMas(points[i].y, points[i].x), expected[2 * i]) ||
            !sameBits(getGPS(points[i].y, points[i].x), expected[2 * i + 1]))
            return false;
    return true;
}

class RepeatedReloads : public testing_state::EmptyGridTest {};

TEST_F(RepeatedReloads, a_thousand_loads_keep_memory_flat_and_the_last_good_grid_answering)
{
    const fixture::Grid a = fixture::makeGrid(4, 0, 3, 0, 3, true);
    const fixture::Grid b = fixture::makeGrid(3, 1, 4, 1, 4, false);
    std::string refusedBytes;
    for (const fixture::Refusal &r : fixture::refusals())
        if (r.reachesAllocation)  // refused only after its arrays were taken
            refusedBytes = r.bytes;
    ASSERT_FALSE(refusedBytes.empty());
    const std::string paths[] = {fixture::writeTempFile("reload-a.grid", fixture::encode(a)),
                                 fixture::writeTempFile("reload-refused.grid", refusedBytes),
                                 fixture::writeTempFile("reload-b.grid", fixture::encode(b)),
                                 fixture::writeTempFile("reload-refused.grid", refusedBytes)};
    const std::vector<Probe> points = probes();
    const std::vector<GeoPoint> onA = modelAnswers(a, points), onB = modelAnswers(b, points);
    ASSERT_FALSE(answersAre(points, onA));

    // The trace of a thousand loads goes nowhere.
    const int savedStderr = ::dup(STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(savedStderr, 0);
    ASSERT_GE(devNull, 0);
    ::dup2(devNull, STDERR_FILENO);

    std::size_t heapAfterFirstRound = 0;
    int failedAt = -1;
    for (int i = 0; i < 1000 && failedAt < 0; ++i) {
        const int step = i % 4;  // a, refused, b, refused
        const int result = LoadFile(paths[step].c_str());
        const std::vector<GeoPoint> &lastGood = step < 2 ? onA : onB;
        if (result != (step % 2 == 0 ? 1 : 0) || !answersAre(points, lastGood))
            failedAt = i;
        if (i == 3)
            heapAfterFirstRound = heapInUse();
    }
    const std::size_t heapAtEnd = heapInUse();

    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    ::close(devNull);
    EXPECT_EQ(failedAt, -1) << "load " << failedAt << " returned the wrong result or left the wrong grid answering";
    EXPECT_EQ(heapAtEnd, heapAfterFirstRound) << "heap bytes in use grew over the loads";
}

}  // namespace
