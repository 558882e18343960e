// The threads the grid library keeps between calls, with the library loaded
// and unloaded at run time as a host of plug-ins does: none may outlive the
// unload, whose code it would run, and their idle wait does not move with
// the system's time.
#include <dirent.h>
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dravin_grid.h"
#include "grid_fixture.h"

namespace {

// The system's time as this process sees it, set back by a day while the
// test says so.  The library's calls reach this definition before libc's.
std::atomic<bool> timeSetBack{false};

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec *time) noexcept
{
    using Real = int (*)(clockid_t, timespec *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = real(clock, time);
    if (result == 0 && clock == CLOCK_REALTIME && timeSetBack.load())
        time->tv_sec -= 24 * 60 * 60;
    return result;
}

namespace {

std::set<long> threadIds()
{
    std::set<long> ids;
    if (DIR *tasks = opendir("/proc/self/task")) {
        while (const dirent *entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ids.insert(std::strtol(entry->d_name, nullptr, 10));
        closedir(tasks);
    }
    return ids;
}

// The threads of the process now that were not among before.  Threads are
// told apart by id, not counted: under QEMU the emulator's own threads
// come and go.
std::size_t newThreads(const std::set<long> &before)
{
    std::size_t n = 0;
    for (long id : threadIds())
        n += before.count(id) == 0;
    return n;
}

// The threads before any of the library's: a runtime (a sanitizer's) may
// start one of its own with the process's first thread.
std::set<long> threadsWithoutTheLibrary()
{
    std::thread([] {}).join();
    return threadIds();
}

// A joined thread may stay listed a moment longer; a pool thread that was
// never joined stays for its two idle seconds.
std::size_t newThreadsOnceSettled(const std::set<long> &before)
{
    std::size_t n = newThreads(before);
    for (int waited = 0; n != 0 && waited < 1000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = newThreads(before);
    }
    return n;
}

// The library opened with dlopen(), a grid in it, and points for a call of
// four threads, on the pool.
class Loaded {
public:
    static constexpr std::size_t n = 65536;

    Loaded()
    {
        library_ = dlopen(DRAVIN_GRID_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr)
            return;
        open_ = symbol<decltype(&dravin_grid_open)>("dravin_grid_open");
        toMas_ = symbol<decltype(&dravin_grid_to_mas)>("dravin_grid_to_mas");
        close_ = symbol<decltype(&dravin_grid_close)>("dravin_grid_close");
        int failure = -1;
        if (open_ && toMas_ && close_)
            grid_ = open_(gridPath().c_str(), &failure);
        x_.resize(n), y_.resize(n), outX_.resize(n), outY_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            x_[i] = -8.0 + 3.0 * static_cast<double>(i) / n;
            y_[i] = 40.0 + 3.0 * static_cast<double>(i % 977) / 977;
        }
    }
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
    ~Loaded() { unload(); }

    bool ready() const { return grid_ != nullptr; }

    int convert()
    {
        return toMas_(grid_, n, x_.data(), 8, y_.data(), 8, outX_.data(), 8, outY_.data(), 8, 4);
    }

    // dlclose()'s result; true when the library is gone.
    bool unload()
    {
        if (library_ == nullptr)
            return true;
        if (grid_ != nullptr)
            close_(grid_);
        grid_ = nullptr;
        const bool closed = dlclose(library_) == 0;
        library_ = nullptr;
        void *still = dlopen(DRAVIN_GRID_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        if (still != nullptr)
            dlclose(still);
        return closed && still == nullptr;
    }

private:
    static const std::string &gridPath()
    {
        static const std::string path =
            fixture::writeTempFile("pool.grid", fixture::encode(fixture::makeGrid(10, -8, -5, 40, 43, true)));
        return path;
    }

    template <typename F>
    F symbol(const char *name)
    {
        return reinterpret_cast<F>(dlsym(library_, name));
    }

    void *library_ = nullptr;
    decltype(&dravin_grid_open) open_ = nullptr;
    decltype(&dravin_grid_to_mas) toMas_ = nullptr;
    decltype(&dravin_grid_close) close_ = nullptr;
    DravinGrid *grid_ = nullptr;
    std::vector<double> x_, y_, outX_, outY_;
};

}  // namespace

TEST(PoolThreads, no_thread_of_the_library_outlives_dlclose)
{
    const std::set<long> before = threadsWithoutTheLibrary();
    ASSERT_FALSE(before.empty());
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Loaded loaded;
        ASSERT_TRUE(loaded.ready()) << dlerror();
        EXPECT_EQ(loaded.convert(), DRAVIN_OK);
        // The call left threads waiting for the next one.
        EXPECT_GT(newThreads(before), 0u);
        ASSERT_TRUE(loaded.unload()) << "dlclose failed or left the library loaded";
        ASSERT_EQ(newThreadsOnceSettled(before), 0u);
    }
}

// Timed on the system's time, a wait whose deadline is a day past ends at
// once, and so would every idle thread after its call.
TEST(PoolThreads, idle_threads_wait_on_a_clock_setting_the_time_does_not_move)
{
    const std::set<long> before = threadsWithoutTheLibrary();
    Loaded loaded;
    ASSERT_TRUE(loaded.ready()) << dlerror();
    timeSetBack = true;
    EXPECT_EQ(loaded.convert(), DRAVIN_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t idle = newThreads(before);
    timeSetBack = false;
    EXPECT_GT(idle, 0u);
    ASSERT_TRUE(loaded.unload());
    EXPECT_EQ(newThreadsOnceSettled(before), 0u);
}
