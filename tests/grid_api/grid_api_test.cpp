// The grid API as a caller sees it, through the built shared library:
// opening and its failures, what a grid holds, the array calls against the
// exports of libDravin on the same file, threads, many grids at once, and
// the arguments it refuses.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "dravin.h"
#include "dravin_grid.h"
#include "grid_fixture.h"
#include "grid_tag.h"
#include "refused_grids.h"
#include "suite_grids.h"

namespace {

// Drives the shared library's grid calls and holds them to the answers of getMas and getGPS on the
// same file. openBoth loads one file twice, as the process grid and as a handle, and pointsFor
// takes the accepted range of that handle to build inputs that lean on its ends. The array calls
// run with varied strides, thread counts and handles, and their results are compared bit by bit;
// the exact inverse is judged by a small residual. Since the exports know just the grid loaded
// last, their answers have to be taken before another openBoth.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A comparison of bytes tells -0.0 from 0.0 and lets a NaN match the same NaN, which == would not.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A grid opened from a file through the API, and the same file made the
// process grid through LoadFile.
struct Opened {
    // Null until a test assigns it, and closing null is allowed, so a test that stops early still
    // ends in order. Copies are barred because two owners would close one handle twice.
    DravinGrid *grid = nullptr;
    Opened() = default;
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
    ~Opened() { dravin_grid_close(grid); }
};

// Returns a handle the caller has to close, as an Opened does. The checks here only record a
// failure, since gtest's ASSERT cannot be used in a function that returns a value, so a caller
// that uses the handle has to test it for null.
DravinGrid *openBoth(const std::string &name, const fixture::Grid &file)
{
    const std::string path = fixture::writeTempFile(name, fixture::encode(file));
    ::testing::internal::CaptureStderr();
    const int loaded = LoadFile(path.c_str());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, 1);
    int failure = -1;
    DravinGrid *grid = dravin_grid_open(path.c_str(), &failure);
    EXPECT_NE(grid, nullptr);
    EXPECT_EQ(failure, DRAVIN_LOAD_OK);
    return grid;
}

DravinGridInfo infoOf(const DravinGrid *grid)
{
    DravinGridInfo info;
    dravin_grid_info(grid, &info);
    return info;
}

// Random points over the accepted range and a little beyond, with NaN,
// both zeros and the range ends mixed in.
void pointsFor(const DravinGridInfo &info, std::size_t n, std::vector<double> *x, std::vector<double> *y)
{
    const suite::Range range = {info.x_first, info.x_last, info.y_first, info.y_last};
    suite::randomPoints(range, n, 5, x, y);
    const double special[] = {kNaN, 0.0, -0.0, info.x_first, info.x_last, std::nextafter(info.x_last, 1e9)};
    // 97 leaves 1 on division by 6, so successive picks go through the six values in order: point
    // 0 gets NaN, 97 gets 0.0, 194 gets -0.0.
    for (std::size_t i = 0; i < n; i += 97)
        (*x)[i] = special[i % 6];
    // 89 is odd, so the picks alternate: even indices get the double just below y_first, which is
    // out of range, odd ones y_last, which is in.
    for (std::size_t i = 0; i < n; i += 89)
        (*y)[i] = i % 2 ? info.y_last : std::nextafter(info.y_first, -1e9);
}

TEST(GridApi, every_grid_of_the_suite_converts_with_the_bits_of_the_exports)
{
    for (const suite::GridCase &c : suite::gridCases()) {
        SCOPED_TRACE(suite::describe(c));
        Opened g;
        g.grid = openBoth("suite.grid", suite::makeGrid(c));
        ASSERT_NE(g.grid, nullptr);
        std::vector<double> x, y;
        pointsFor(infoOf(g.grid), 30011, &x, &y);
        const std::size_t n = x.size();
        std::vector<double> mx(n), my(n), gx(n), gy(n);
        std::vector<unsigned char> inside(n);
        ASSERT_EQ(dravin_grid_to_mas(g.grid, n, x.data(), 8, y.data(), 8, mx.data(), 8, my.data(), 8, 1), DRAVIN_OK);
        ASSERT_EQ(dravin_grid_to_gps(g.grid, n, x.data(), 8, y.data(), 8, gx.data(), 8, gy.data(), 8, 1), DRAVIN_OK);
        ASSERT_EQ(dravin_grid_contains(g.grid, n, x.data(), 8, y.data(), 8, inside.data(), 1, 1), DRAVIN_OK);
        for (std::size_t i = 0; i < n; ++i) {
            const GeoPoint mas = getMas(y[i], x[i]), gps = getGPS(y[i], x[i]);
            ASSERT_TRUE(sameBits(mx[i], mas.x) && sameBits(my[i], mas.y)) << "to Mas, x=" << x[i] << " y=" << y[i];
            ASSERT_TRUE(sameBits(gx[i], gps.x) && sameBits(gy[i], gps.y)) << "to GPS, x=" << x[i] << " y=" << y[i];
            // Inside exactly where a lookup is made: the shift is never
            // exactly zero on these grids' fields.
            const bool moved = !sameBits(mas.x, x[i] + 0.0) || !sameBits(mas.y, y[i] + 0.0);
            // getMas returns x + 0.0 where it makes no lookup, which turns -0.0 into 0.0, so the
            // input is given the same addition before the comparison.
            ASSERT_EQ(inside[i] == 1, moved) << "x=" << x[i] << " y=" << y[i];
        }
    }
}

// Large enough to be split: every thread count gives the one-thread bits,
// from interleaved pairs converted in place as from separate arrays; on
// the threads kept between calls and, past a million points, on threads
// of the call's own.
TEST(GridApi, any_thread_count_gives_the_bits_of_one_thread)
{
    Opened g;
    g.grid = openBoth("threads.grid", fixture::makeGrid(10, -8, -5, 40, 43, true));
    ASSERT_NE(g.grid, nullptr);
    // Neither count divides evenly by 8 or 3, so the points cannot be shared out in equal parts.
    for (std::size_t count : {std::size_t{400003}, std::size_t{1000003}}) {
        SCOPED_TRACE(std::to_string(count) + " points");
        std::vector<double> x, y;
        pointsFor(infoOf(g.grid), count, &x, &y);
        const std::size_t n = x.size();
        std::vector<double> oneX(n), oneY(n);
        ASSERT_EQ(dravin_grid_to_mas(g.grid, n, x.data(), 8, y.data(), 8, oneX.data(), 8, oneY.data(), 8, 1),
                  DRAVIN_OK);
        for (int threads : {8, 0, 3}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            std::vector<double> pairs(2 * n);
            for (std::size_t i = 0; i < n; ++i) {
                pairs[2 * i] = x[i];
                pairs[2 * i + 1] = y[i];
            }
            double *p = pairs.data();
            // x starts at p and y one double later, both stepping 16 bytes, and the outputs are
            // the same addresses. A thread that wrote into another's part would spoil points not
            // yet read.
            ASSERT_EQ(dravin_grid_to_mas(g.grid, n, p, 16, p + 1, 16, p, 16, p + 1, 16, threads), DRAVIN_OK);
            std::size_t differing = 0;
            for (std::size_t i = 0; i < n; ++i)
                differing += !sameBits(pairs[2 * i], oneX[i]) || !sameBits(pairs[2 * i + 1], oneY[i]);
            EXPECT_EQ(differing, 0u);
        }
    }
}

#if !defined(_WIN32)
// The threads kept between calls are not in a child of fork(): its calls on
// many processors still finish, with the parent's bits.
TEST(GridApi, a_forked_child_converts_on_many_processors)
{
    Opened g;
    g.grid = openBoth("forked.grid", fixture::makeGrid(10, -8, -5, 40, 43, true));
    ASSERT_NE(g.grid, nullptr);
    std::vector<double> x, y;
    pointsFor(infoOf(g.grid), 200003, &x, &y);
    const std::size_t n = x.size();
    std::vector<double> wantX(n), wantY(n), outX(n), outY(n);
    // Run before the fork with eight threads asked for, so that the parent has had its threads
    // started by then. fork copies only the calling thread, and the child is left with memory that
    // describes the others.
    ASSERT_EQ(dravin_grid_to_mas(g.grid, n, x.data(), 8, y.data(), 8, wantX.data(), 8, wantY.data(), 8, 8),
              DRAVIN_OK);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child gathers its verdict in a flag and passes it on as its exit status, since a
        // gtest failure recorded in its own copy of memory would not reach the parent.
        bool same = true;
        for (int round = 0; round < 3; ++round) {
            same = same && dravin_grid_to_mas(g.grid, n, x.data(), 8, y.data(), 8, outX.data(), 8, outY.data(), 8,
                                              8) == DRAVIN_OK;
            for (std::size_t i = 0; i < n; ++i)
                same = same && sameBits(outX[i], wantX[i]) && sameBits(outY[i], wantY[i]);
        }
        // _exit ends the child without running exit handlers or flushing the stdio buffers copied
        // from the parent, which would otherwise repeat its output.
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
#endif

// Two grids open at once, each converted from four threads at the same
// time: every answer is its own grid's.
TEST(GridApi, grids_open_together_and_used_from_many_threads_keep_to_their_own)
{
    // The two differ in subdivisions and in field, so an answer taken from the wrong grid shows in
    // the bits.
    const fixture::Grid files[] = {fixture::makeGrid(4, 10, 13, 50, 53, true),
                                   fixture::makeGrid(3, 10, 13, 50, 53, false, [](double x, double y, double *dx,
                                                                                 double *dy) {
                                       *dx = 1e-4 * std::cos(x - y);
                                       *dy = 2e-4;
                                   })};
    // The box stays within both ranges, which end near 13 - 1/4 = 12.75 and 13 - 1/3 = 12.67 in x,
    // and likewise in y.
    std::vector<double> x, y;
    suite::randomPoints({10, 12.5, 50, 52.5}, 50000, 9, &x, &y);
    const std::size_t n = x.size();
    std::vector<double> wantX[2], wantY[2];
    for (int k = 0; k < 2; ++k) {
        // A new openBoth replaces the process grid, so the answers for one file are all collected
        // before the next is loaded.
        Opened reference;
        reference.grid = openBoth("reference.grid", files[k]);
        for (std::size_t i = 0; i < n; ++i) {
            const GeoPoint p = getMas(y[i], x[i]);
            wantX[k].push_back(p.x);
            wantY[k].push_back(p.y);
        }
    }
    Opened grids[2];
    for (int k = 0; k < 2; ++k) {
        const std::string bytes = fixture::encode(files[k]);
        int failure = -1;
        grids[k].grid = dravin_grid_open_memory(bytes.data(), bytes.size(), &failure);
        ASSERT_NE(grids[k].grid, nullptr);
    }
    std::vector<double> outX[8], outY[8];
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            // Each worker writes only the two vectors of its own index, and x and y are only read,
            // so no lock is needed. t % 2 sends four workers to each grid, and t % 3 gives them
            // thread counts of 0, 1 and 2. The results are compared after the joins, on the test's
            // own thread.
            outX[t].resize(n);
            outY[t].resize(n);
            dravin_grid_to_mas(grids[t % 2].grid, n, x.data(), 8, y.data(), 8, outX[t].data(), 8, outY[t].data(), 8,
                               t % 3);
        });
    for (std::thread &w : workers)
        w.join();
    for (int t = 0; t < 8; ++t) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < n; ++i)
            differing += !sameBits(outX[t][i], wantX[t % 2][i]) || !sameBits(outY[t][i], wantY[t % 2][i]);
        EXPECT_EQ(differing, 0u) << "thread " << t;
    }
}

TEST(GridApi, info_gives_the_header_and_the_accepted_range)
{
    const fixture::Grid file = fixture::makeGrid(3, -2, 1, 5, 7, true);
    const std::string bytes = fixture::encode(file);
    DravinGrid *grid = dravin_grid_open_memory(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(grid, nullptr);
    const DravinGridInfo info = infoOf(grid);
    EXPECT_EQ(info.subdivisions, 3);
    EXPECT_EQ(info.record_count, static_cast<long long>(file.records.size()));
    EXPECT_EQ(info.x_min, -2);
    EXPECT_EQ(info.x_max, 1);
    EXPECT_EQ(info.y_min, 5);
    EXPECT_EQ(info.y_max, 7);
    EXPECT_EQ(info.x_first, -2.0);
    EXPECT_EQ(info.y_first, 5.0);
    // The last sample start is 2/3 of a degree on: the range ends there,
    // one degree below xMax, and the ends are the last doubles accepted.
    EXPECT_NEAR(info.x_last, 2.0 / 3.0, 1e-6);
    // With three subdivisions the last sample start is a third short of the frame: 1 - 1/3 = 2/3
    // in x and 7 - 1/3 = 6 2/3 in y.
    EXPECT_NEAR(info.y_last, 6 + 2.0 / 3.0, 1e-6);
    // Points 0 and 1 are two opposite corners of the range and must be inside; points 2 and 3 move
    // x by a single double past either end and must be outside.
    const double xs[] = {info.x_first, info.x_last, std::nextafter(info.x_first, -1e9),
                         std::nextafter(info.x_last, 1e9)};
    const double ys[] = {info.y_last, info.y_first, info.y_first, info.y_first};
    unsigned char inside[4];
    ASSERT_EQ(dravin_grid_contains(grid, 4, xs, 8, ys, 8, inside, 1, 1), DRAVIN_OK);
    EXPECT_EQ(inside[0], 1);
    EXPECT_EQ(inside[1], 1);
    EXPECT_EQ(inside[2], 0);
    EXPECT_EQ(inside[3], 0);
    dravin_grid_close(grid);
}

// An imported grid's defined area: inside means inside the source's
// extent too, opened from bytes or from a file; without the tag the whole
// range counts.
TEST(GridApi, contains_keeps_to_the_defined_area_of_an_imported_grid)
{
    std::string bytes = fixture::encode(fixture::makeGrid(4, 10, 13, 50, 53, true));
    const std::string plain = bytes;
    dravin::GridTag tag = {};
    tag.west = 11;
    tag.south = 51;
    tag.east = 12;
    tag.north = 52;
    dravin::setTagName(tag.sourceName, "A");
    dravin::setTagName(tag.targetName, "B");
    dravin::encodeGridTag(tag, reinterpret_cast<unsigned char *>(bytes.data()));
    const std::string path = fixture::writeTempFile("tagged.grid", bytes);

    // All four points have a lookup in the frame. Against the extent 11 to 12 by 51 to 52 the
    // first fails in both coordinates, the third sits on the corner and counts, and the last fails
    // in x alone.
    const double xs[] = {10.5, 11.5, 12.0, 12.25};
    const double ys[] = {50.5, 51.5, 52.0, 51.5};
    const unsigned char tagged[] = {0, 1, 1, 0};
    DravinGrid *grids[] = {dravin_grid_open_memory(bytes.data(), bytes.size(), nullptr),
                           dravin_grid_open(path.c_str(), nullptr),
                           dravin_grid_open_memory(plain.data(), plain.size(), nullptr)};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(grids[k], nullptr);
        unsigned char inside[4];
        ASSERT_EQ(dravin_grid_contains(grids[k], 4, xs, 8, ys, 8, inside, 1, 1), DRAVIN_OK);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(inside[i], k < 2 ? tagged[i] : 1) << i;
        dravin_grid_close(grids[k]);
    }
    std::remove(path.c_str());
}

// A grid whose range reaches zero: its range end answers at once.
TEST(GridApi, a_grid_from_zero_opens_at_once)
{
    const std::string bytes = fixture::encode(fixture::makeGrid(1, 0, 1, 0, 1, true));
    DravinGrid *grid = dravin_grid_open_memory(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(grid, nullptr);
    const DravinGridInfo info = infoOf(grid);
    EXPECT_EQ(info.x_first, 0.0);
    // The end is set by rounding: 2^-53 is the largest double that still gives 1.0 when 1 is
    // added, and the next one up gives more. There are some 4e18 doubles between 0 and 2^-53, so a
    // search that stepped through them one by one would not finish.
    EXPECT_EQ(info.x_last + 1, 1.0);
    EXPECT_GT(std::nextafter(info.x_last, 1.0) + 1, 1.0);
    dravin_grid_close(grid);
}

TEST(GridApi, a_refused_grid_gives_no_handle_and_the_code_of_the_fault)
{
    const std::string dir = ::testing::TempDir();
    struct Case {
        const char *name;
        const char *path;
        int failure;
    } cases[] = {
        {"null path", nullptr, DRAVIN_LOAD_NO_FILE_NAME},
        {"empty path", "", DRAVIN_LOAD_NO_FILE_NAME},
        {"missing file", "/nonexistent/dir/none.grid", DRAVIN_LOAD_CANNOT_OPEN},
        {"a directory", dir.c_str(), DRAVIN_LOAD_NOT_REGULAR_FILE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int failure = -1;
        EXPECT_EQ(dravin_grid_open(c.path, &failure), nullptr);
        EXPECT_EQ(failure, c.failure);
    }
    // Each refused file of the loader's table, from a file and from memory:
    // the text of the code is the text the loader gives.
    for (const fixture::Refusal &r : fixture::refusals()) {
        SCOPED_TRACE(r.name);
        int fromMemory = -1, fromFile = -1;
        EXPECT_EQ(dravin_grid_open_memory(r.bytes.data(), r.bytes.size(), &fromMemory), nullptr);
        const std::string path = fixture::writeTempFile("refused.grid", r.bytes);
        EXPECT_EQ(dravin_grid_open(path.c_str(), &fromFile), nullptr);
        EXPECT_EQ(fromMemory, fromFile);
        EXPECT_GT(fromMemory, DRAVIN_LOAD_OK);
        // The loader's reason may say more than the code's text, so the text has only to occur in
        // it. An empty text would be found in any reason; the test of the texts below rules that
        // out by asking for more than five characters.
        EXPECT_NE(std::string(r.reason).find(dravin_failure_text(fromMemory)), std::string::npos)
            << dravin_failure_text(fromMemory);
    }
    EXPECT_EQ(dravin_grid_open_memory(nullptr, 100, nullptr), nullptr);
}

TEST(GridApi, failure_texts_cover_the_closed_list_and_nothing_else)
{
    EXPECT_STREQ(dravin_failure_text(DRAVIN_LOAD_OK), "");
    EXPECT_STREQ(dravin_failure_text(-1), "");
    // A load code added with its text right after DRAVIN_LOAD_SET_DAMAGED makes this line fail, so
    // the last name here and in the loop has to move with the list.
    EXPECT_STREQ(dravin_failure_text(DRAVIN_LOAD_SET_DAMAGED + 1), "");
    EXPECT_STREQ(dravin_failure_text(DRAVIN_LOAD_HEADER_TRUNCATED), "file ends inside the header");
    EXPECT_STREQ(dravin_failure_text(DRAVIN_LOAD_OUT_OF_MEMORY), "out of memory");
    for (int code = DRAVIN_LOAD_NO_FILE_NAME; code <= DRAVIN_LOAD_SET_DAMAGED; ++code)
        EXPECT_GT(std::strlen(dravin_failure_text(code)), 5u) << code;
}

TEST(GridApi, refused_arguments_write_nothing)
{
    const std::string bytes = fixture::encode(fixture::makeGrid(4, 0, 2, 0, 2, true));
    DravinGrid *grid = dravin_grid_open_memory(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(grid, nullptr);
    double x[3] = {0.5, 0.6, 0.7}, y[3] = {0.5, 0.5, 0.5}, ox[3] = {7, 7, 7}, oy[3] = {7, 7, 7};
    signed char status[3] = {9, 9, 9};
    unsigned char inside[3] = {9, 9, 9};
    EXPECT_EQ(dravin_grid_to_mas(nullptr, 3, x, 8, y, 8, ox, 8, oy, 8, 1), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_to_gps(grid, 3, nullptr, 8, y, 8, ox, 8, oy, 8, 1), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_to_mas(grid, 3, x, 8, y, 8, ox, 8, nullptr, 8, 1), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_to_mas(grid, 3, x, 8, y, 8, ox, 8, oy, 8, -1), DRAVIN_BAD_ARGUMENT);
    // With three points a stride of 0 would put all results into one place, so it is refused,
    // while the single point further down may use it.
    EXPECT_EQ(dravin_grid_to_mas(grid, 3, x, 8, y, 8, ox, 0, oy, 8, 1), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_to_gps_exact(grid, 3, x, 8, y, 8, ox, 8, oy, 8, status, 0, 1), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_contains(grid, 3, x, 8, y, 8, nullptr, 1, 1), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_contains(grid, 3, x, 8, y, 8, inside, 0, 1), DRAVIN_BAD_ARGUMENT);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ox[i] == 7 && oy[i] == 7 && status[i] == 9 && inside[i] == 9);
    // No points: nothing is read, and null arrays are fine.
    EXPECT_EQ(dravin_grid_to_mas(grid, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0), DRAVIN_OK);
    // One point may be written with a stride of 0.
    EXPECT_EQ(dravin_grid_to_mas(grid, 1, x, 0, y, 0, ox, 0, oy, 0, 1), DRAVIN_OK);
    EXPECT_NE(ox[0], 7.0);
    dravin_grid_close(grid);
    dravin_grid_close(nullptr);
}

// The exact inverse against getMas of its answer, on a field gentle enough
// to converge and on one that changes too fast to.
TEST(GridApi, exact_inverse_reports_each_point_with_its_status)
{
    Opened g;
    g.grid = openBoth("exact.grid", fixture::makeGrid(4, 10, 14, 50, 53, true));
    ASSERT_NE(g.grid, nullptr);
    // Point 2 at 13.6, 52.7 is just short of the range's ends, near 13.75 and 52.75; point 3 lies
    // beyond the frame and point 4 has a NaN, so those two are expected back as outside.
    std::vector<double> x = {11.3, 12.05, 13.6, 20.0, kNaN, 10.001}, y = {51.2, 50.6, 52.7, 45.0, 51.0, 50.2};
    const std::size_t n = x.size();
    std::vector<double> mx(n), my(n), gx(n), gy(n);
    std::vector<signed char> status(n, 9);
    ASSERT_EQ(dravin_grid_to_mas(g.grid, n, x.data(), 8, y.data(), 8, mx.data(), 8, my.data(), 8, 1), DRAVIN_OK);
    ASSERT_EQ(dravin_grid_to_gps_exact(g.grid, n, mx.data(), 8, my.data(), 8, gx.data(), 8, gy.data(), 8,
                                       status.data(), 1, 2),
              DRAVIN_OK);
    const signed char want[] = {DRAVIN_EXACT_CONVERGED, DRAVIN_EXACT_CONVERGED, DRAVIN_EXACT_CONVERGED,
                                DRAVIN_EXACT_OUTSIDE,   DRAVIN_EXACT_OUTSIDE,   DRAVIN_EXACT_CONVERGED};
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_EQ(status[i], want[i]);
        if (status[i] == DRAVIN_EXACT_CONVERGED) {
            const GeoPoint back = getMas(gy[i], gx[i]);
            // Two things are asked of a converged answer: its image matches the input within
            // 1e-12, and its x is the one started from, within 1e-9.
            EXPECT_LT(std::fabs(back.x - mx[i]), 1e-12);
            EXPECT_LT(std::fabs(back.y - my[i]), 1e-12);
            EXPECT_NEAR(gx[i], x[i], 1e-9);
        }
    }
    EXPECT_TRUE(sameBits(gx[3], 20.0) && sameBits(gy[3], 45.0));  // outside: unchanged

    // Offsets of a fifth of a degree that turn over from sample to sample:
    // the iteration jumps between cells and never settles.
    Opened wild;
    wild.grid = openBoth("wild.grid", fixture::makeGrid(4, 0, 3, 0, 3, true, [](double px, double py, double *dx,
                                                                              double *dy) {
        // Samples are a quarter degree apart, so px * 4 + py * 4 is a whole number that grows by
        // one at the next sample. The offset in x then goes from -0.2 to 0.2 across 0.25 degrees,
        // a slope of 1.6; a fixed-point iteration is sure to settle only with slopes below 1.
        const int parity = static_cast<int>(std::lround(px * 4 + py * 4)) % 2;
        *dx = parity ? 0.2 : -0.2;
        *dy = parity ? -0.2 : 0.2;
    }));
    ASSERT_NE(wild.grid, nullptr);
    std::vector<double> wx, wy;
    suite::randomPoints({0.5, 2.5, 0.5, 2.5}, 2000, 3, &wx, &wy);
    std::vector<double> ax(wx.size()), ay(wx.size());
    std::vector<signed char> ws(wx.size());
    ASSERT_EQ(dravin_grid_to_gps_exact(wild.grid, wx.size(), wx.data(), 8, wy.data(), 8, ax.data(), 8, ay.data(), 8,
                                       ws.data(), 1, 0),
              DRAVIN_OK);
    std::size_t notConverged = 0;
    for (std::size_t i = 0; i < wx.size(); ++i) {
        if (ws[i] != DRAVIN_EXACT_NOT_CONVERGED)
            continue;
        ++notConverged;
        const GeoPoint back = getMas(ay[i], ax[i]);
        // The status must be earned: an answer already within 1e-12 in both coordinates would
        // count as a solution.
        EXPECT_FALSE(std::fabs(back.x - wx[i]) < 1e-12 && std::fabs(back.y - wy[i]) < 1e-12);
    }
    EXPECT_GT(notConverged, 100u);
}

}  // namespace
