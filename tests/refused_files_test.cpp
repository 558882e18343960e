// Files the loader refuses: each returns 0, traces the steps it reached and
// why it stopped, and leaves the grid loaded before (or the empty state)
// answering exactly as before.
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "grid_loader.h"
#include "library_state.h"
#include "process_grid.h"
#include "refused_grids.h"
#include "trace_text.h"

// The address sanitizer's shadow memory can't live under an address-space cap.
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef UNDER_ADDRESS_SANITIZER
#define UNDER_ADDRESS_SANITIZER 0
#endif

namespace {

using testing_state::sameBits;
using testing_state::tracedLoad;
using fixture::Refusal;
using fixture::refusals;

fixture::Grid validGrid()
{
    return fixture::refusalBase();
}

using trace_text::failure;
using trace_text::kFree;
using trace_text::kMalloc;
using trace_text::kOpen;

// What the library answers at a spread of points, the grid's area and beyond.
std::vector<GeoPoint> answers()
{
    std::vector<GeoPoint> out;
    for (double y = -0.5; y < 3.0; y += 0.173)
        for (double x = -0.5; x < 3.0; x += 0.191) {
            out.push_back(getMas(y, x));
            out.push_back(getGPS(y, x));
        }
    return out;
}

void expectSameAnswers(const std::vector<GeoPoint> &before)
{
    const std::vector<GeoPoint> now = answers();
    ASSERT_EQ(now.size(), before.size());
    for (std::size_t i = 0; i < now.size(); ++i)
        ASSERT_TRUE(sameBits(now[i], before[i])) << "answer " << i << " changed";
}

#if !UNDER_ADDRESS_SANITIZER
// In a child process: caps the address space at 64 MiB above what is in
// use and loads path.  Returns 0 when the load failed with the expected
// trace and kept the grid whose positions were at kept.
int loadUnderAddressCap(const std::string &path, const std::string &expected, const dravin::StoredPosition *kept)
{
    long pages = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t cap = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (64u << 20);
    const struct rlimit limit = {cap, cap};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
    int result = -1;
    const std::string trace = tracedLoad(path.c_str(), &result);
    const bool unchanged = dravin::gLoadedGrid.positions == kept;
    std::string shown = trace;
    for (std::size_t at = 0; (at = shown.find('\n', at)) != std::string::npos;)
        shown.replace(at, 1, "\\n");
    std::fprintf(stderr, "trace=[%s] result=%d kept=%d", shown.c_str(), result, unchanged);
    return result == 0 && unchanged && trace == expected ? 0 : 1;
}
#endif

class RefusedFile : public testing_state::EmptyGridTest,
                    public ::testing::WithParamInterface<bool> {
protected:
    // With the parameter set, a grid is loaded first and must survive.
    void SetUp() override
    {
        EmptyGridTest::SetUp();
        if (GetParam()) {
            const fixture::Grid g = fixture::makeGrid(1, 0, 3, 0, 3, true);
            const std::string path = fixture::writeTempFile("previous.grid", fixture::encode(g));
            int result = 0;
            tracedLoad(path.c_str(), &result);
            ASSERT_EQ(result, 1);
        }
        before_ = answers();
        positions_ = dravin::gLoadedGrid.positions;
    }

    // LoadFile(path) must fail with the given trace after the path.
    void expectRefused(const char *path, const std::string &traceAfterPath)
    {
        int result = -1;
        const std::string trace = tracedLoad(path, &result);
        EXPECT_EQ(result, 0);
        const std::string freed = GetParam() ? kFree : "";
        EXPECT_EQ(trace, (path ? std::string(path) : std::string()) + freed + kOpen + traceAfterPath);
        EXPECT_EQ(dravin::gLoadedGrid.positions, positions_);
        expectSameAnswers(before_);
    }

    std::vector<GeoPoint> before_;
    const dravin::StoredPosition *positions_ = nullptr;
};

TEST_P(RefusedFile, malformed_contents)
{
    for (const Refusal &r : refusals()) {
        SCOPED_TRACE(r.name);
        const std::string path = fixture::writeTempFile("refused.grid", r.bytes);
        int result = -1;
        const std::string trace = tracedLoad(path.c_str(), &result);
        EXPECT_EQ(result, 0);
        const std::string prefix = path + (GetParam() ? kFree : "") + kOpen + (r.reachesAllocation ? kMalloc : "");
        ASSERT_EQ(trace.substr(0, prefix.size()), prefix) << trace;
        const std::string rest = trace.substr(prefix.size());
        EXPECT_EQ(rest.rfind("\nKorvel: load failed: ", 0), 0u) << rest;
        EXPECT_NE(rest.find(r.reason), std::string::npos) << rest;
        EXPECT_TRUE(rest.ends_with("; previous grid kept")) << rest;
        EXPECT_EQ(dravin::gLoadedGrid.positions, positions_);
        expectSameAnswers(before_);

        // The same bytes from memory: refused for the same reason, silently.
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(testing_state::loadFromMemory(r.bytes.data(), r.bytes.size()), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(trace_text::failure(testing_state::lastFailureText()), rest);
        EXPECT_EQ(dravin::gLoadedGrid.positions, positions_);
        expectSameAnswers(before_);
    }
}

TEST_P(RefusedFile, paths_that_name_no_readable_file)
{
    expectRefused(nullptr, failure("no file name given"));
    expectRefused("", failure("no file name given"));
    const std::string missing = fixture::writeTempFile("exists.grid", "") + ".missing";
    expectRefused(missing.c_str(), failure("cannot open the file"));
    const char *dir = std::getenv("TMPDIR");
    expectRefused(dir && *dir ? dir : "/tmp", failure("not a regular file"));
    expectRefused("/dev/null", failure("not a regular file"));

    // A FIFO must be refused without blocking on its open.
    const std::string fifo = fixture::writeTempFile("fifo.grid", "") + ".fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    expectRefused(fifo.c_str(), failure("not a regular file"));
    ::unlink(fifo.c_str());

    if (::geteuid() != 0) {  // root reads any file regardless of its mode
        const std::string locked = fixture::writeTempFile("locked.grid", fixture::encode(validGrid()));
        ::chmod(locked.c_str(), 0);
        expectRefused(locked.c_str(), failure("cannot open the file"));
    }
}

TEST_P(RefusedFile, allocation_that_fails)
{
#if UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit can't be combined with the address sanitizer's shadow memory";
#else
    // 2^24 records ask for 256 MiB an array; a child process capped at 64 MiB
    // more address space than it already has can't get them.  The file is
    // sparse, so it costs no disk.
    const std::int64_t count = std::int64_t{1} << 24;
    fixture::Header h;
    h.subdivisions = 1;
    h.recordCount = count;
    h.xMax = 1;
    h.yMax = 1;
    const std::string path = fixture::writeTempFile("huge.grid", fixture::encodeHeader(h));
    ASSERT_EQ(::truncate(path.c_str(), 128 + 24 * count), 0);
    const std::string expected = path + (GetParam() ? kFree : "") + kOpen + kMalloc + failure("out of memory");

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(loadUnderAddressCap(path, expected, positions_)), ::testing::ExitedWithCode(0),
                "result=0 kept=1");
    ::unlink(path.c_str());
#endif
}

// With several faulty records the first in the file is named, a start
// before a later record's NaN and a record's NaN before its start, also
// across blocks of reads (S = 1100 spans two).
TEST_P(RefusedFile, the_first_faulty_record_is_the_one_named)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        std::int32_t s;
        std::vector<std::pair<std::size_t, float>> xs;  // record, x set to
        const char *reason;
    } cases[] = {
        {"flat start, then NaN", 4, {{1, 0.0f}, {5, kNaN}}, "record 1: subdivision starts do not increase"},
        {"NaN, then flat start", 4, {{1, kNaN}, {2, 0.25f}}, "record 1 is not finite in grid units"},
        {"start far off, then NaN", 4, {{3, 3000.0f}, {3 + 4, kNaN}}, "record 3: x outside the range of subdivision starts"},
        {"flat start in the second block, then NaN", 1100, {{1050, 0.0f}, {1080, kNaN}},
         "record 1050: subdivision starts do not increase"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture::Grid g = fixture::makeGrid(c.s, 0, 1, 0, 1, false);
        for (const auto &[record, x] : c.xs)
            g.records.at(record).x = x;
        const std::string path = fixture::writeTempFile("faults.grid", fixture::encode(g));
        expectRefused(path.c_str(), kMalloc + failure(c.reason));
    }
}

INSTANTIATE_TEST_SUITE_P(, RefusedFile, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "after_a_load" : "with_no_grid"; });

}  // namespace

namespace {

// Every prefix of a small grid file is refused and keeps the grid loaded
// before; the whole file loads, and so does the file with bytes after its
// last record.  Through LoadFile and from memory.
TEST(TruncatedFile, every_prefix_is_refused_and_the_whole_file_loads_with_or_without_trailing_bytes)
{
    dravin::releaseGrid(&dravin::gLoadedGrid);
    const std::string previous = fixture::encode(fixture::makeGrid(1, 0, 3, 0, 3, true));
    const std::string whole = fixture::encode(fixture::makeGrid(3, 0, 1, 0, 1, true));
    ASSERT_EQ(testing_state::loadFromMemory(previous.data(), previous.size()), 1);
    const std::vector<GeoPoint> before = answers();
    int result = -1;
    for (bool fromFile : {false, true})
        for (std::size_t n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE(::testing::Message() << "the first " << n << " of " << whole.size() << " bytes"
                                              << (fromFile ? ", LoadFile" : ", from memory"));
            if (fromFile)
                tracedLoad(fixture::writeTempFile("prefix.grid", whole.substr(0, n)).c_str(), &result);
            else
                result = testing_state::loadFromMemory(whole.data(), n);
            ASSERT_EQ(result, 0);
            expectSameAnswers(before);
        }
    for (const std::string &bytes : {whole, whole + std::string(1, '\0'), whole + std::string(1000, '\xff')}) {
        SCOPED_TRACE(::testing::Message() << bytes.size() - whole.size() << " trailing bytes");
        ASSERT_EQ(testing_state::loadFromMemory(previous.data(), previous.size()), 1);
        EXPECT_EQ(testing_state::loadFromMemory(bytes.data(), bytes.size()), 1);
        EXPECT_EQ(dravin::gLoadedGrid.subdivisions, 3);
        const std::vector<GeoPoint> fromMemory = answers();
        ASSERT_EQ(testing_state::loadFromMemory(previous.data(), previous.size()), 1);
        tracedLoad(fixture::writeTempFile("trailing.grid", bytes).c_str(), &result);
        EXPECT_EQ(result, 1);
        expectSameAnswers(fromMemory);
    }
    dravin::releaseGrid(&dravin::gLoadedGrid);
}

// Every byte of a small file overwritten: the loader accepts or refuses,
// never reads or writes out of bounds (the suite also runs under the address
// sanitizer and valgrind), and a refusal keeps the grid loaded before.
TEST(DamagedFile, every_byte_overwrite_loads_or_refuses_cleanly)
{
    dravin::releaseGrid(&dravin::gLoadedGrid);
    const std::string good = fixture::encode(fixture::makeGrid(2, 0, 1, 0, 1, true));
    const std::string base = fixture::writeTempFile("base.grid", good);
    int result = 0;
    tracedLoad(base.c_str(), &result);
    ASSERT_EQ(result, 1);

    std::vector<std::string> damaged;
    for (std::size_t at = 0; at < good.size(); ++at)
        for (unsigned char v : {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff}) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(v);
            damaged.push_back(bytes);
        }

    std::size_t refused = 0;
    for (const std::string &bytes : damaged) {
        const std::string path = fixture::writeTempFile("damaged.grid", bytes);
        const dravin::StoredPosition *before = dravin::gLoadedGrid.positions;
        const GeoPoint answer = getMas(0.4, 0.3);
        tracedLoad(path.c_str(), &result);
        ASSERT_TRUE(result == 0 || result == 1);
        if (result == 0) {
            ++refused;
            ASSERT_EQ(dravin::gLoadedGrid.positions, before);
            ASSERT_TRUE(sameBits(getMas(0.4, 0.3), answer));
        }
        for (double y = -0.2; y < 1.3; y += 0.11)
            for (double x = -0.2; x < 1.3; x += 0.13) {
                const GeoPoint p = getMas(y, x), q = getGPS(y, x);
                ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(q.x) || std::isnan(q.y));
            }
        tracedLoad(base.c_str(), &result);  // back to the good grid
        ASSERT_EQ(result, 1);
    }
    EXPECT_GT(refused, 0u);
    dravin::releaseGrid(&dravin::gLoadedGrid);
}

}  // namespace
