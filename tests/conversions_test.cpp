// The two exported conversions: what comes back outside and without a grid,
// the round trip, and the same bits from many threads.
#include <barrier>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "library_state.h"
#include "reference_model.h"

namespace {

using testing_state::sameBits;

class Conversions : public testing_state::EmptyGridTest {
protected:
    reference::Grid load(const fixture::Grid &file) { return testing_state::loadWithModel(file); }
};

TEST_F(Conversions, match_the_model_in_both_directions)
{
    for (const fixture::Grid &file : {fixture::makeGrid(3, 18, 21, 19, 21, true), fixture::makeGrid(4, -3, 1, -2, 1, false)}) {
        const reference::Grid m = load(file);
        for (double y = file.header.yMin - 0.3; y < file.header.yMax + 0.3; y += 0.0437)
            for (double x = file.header.xMin - 0.3; x < file.header.xMax + 0.3; x += 0.0391) {
                const reference::Point mas = reference::mas(m, y, x), gps = reference::gps(m, y, x);
                ASSERT_TRUE(sameBits(getMas(y, x), GeoPoint{mas.x, mas.y})) << x << "," << y;
                ASSERT_TRUE(sameBits(getGPS(y, x), GeoPoint{gps.x, gps.y})) << x << "," << y;
            }
    }
}

TEST_F(Conversions, outside_the_grid_the_point_comes_back_in_result_order)
{
    load(fixture::makeGrid(4, 10, 12, 50, 52, true));
    struct Case {
        double y, x;
    } cases[] = {{51.0, 9.99}, {51.0, 12.9}, {49.5, 11.0}, {52.9, 11.0}, {-90.0, -180.0}, {1e300, -1e300}};
    for (const Case &c : cases) {
        EXPECT_TRUE(sameBits(getMas(c.y, c.x), GeoPoint{c.x, c.y})) << c.x << "," << c.y;
        EXPECT_TRUE(sameBits(getGPS(c.y, c.x), GeoPoint{c.x, c.y})) << c.x << "," << c.y;
    }
    // The zero offset is still added or subtracted: -0 + 0 is +0, -0 - 0 is -0.
    EXPECT_TRUE(sameBits(getMas(-0.0, -0.0), GeoPoint{0.0, 0.0}));
    EXPECT_TRUE(sameBits(getGPS(-0.0, -0.0), GeoPoint{-0.0, -0.0}));
}

TEST_F(Conversions, before_any_load_and_for_nan_the_point_is_unchanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double y : {0.0, 0.5, 51.0, -3.0})
        for (double x : {0.0, 0.5, 11.0, -3.0}) {
            EXPECT_TRUE(sameBits(getMas(y, x), GeoPoint{x, y}));
            EXPECT_TRUE(sameBits(getGPS(y, x), GeoPoint{x, y}));
        }
    load(fixture::makeGrid(1, 0, 2, 0, 2, true));
    const GeoPoint a = getMas(nan, 1.0), b = getGPS(1.0, nan);
    EXPECT_EQ(a.x, 1.0);
    EXPECT_TRUE(std::isnan(a.y));
    EXPECT_TRUE(std::isnan(b.x));
    EXPECT_EQ(b.y, 1.0);
}

TEST_F(Conversions, round_trip_returns_near_the_start)
{
    // getGPS looks the offset up at the shifted point, so the way back misses
    // by the change of the offset over the shift: tiny on a smooth field.
    load(fixture::makeGrid(4, 10, 14, 50, 53, true));
    for (double y = 50.1; y < 52.8; y += 0.173)
        for (double x = 10.1; x < 13.8; x += 0.191) {
            const GeoPoint mas = getMas(y, x);
            ASSERT_GT(std::fabs(mas.x - x), 1e-5);
            const GeoPoint back = getGPS(mas.y, mas.x);
            EXPECT_NEAR(back.x, x, 1e-7);
            EXPECT_NEAR(back.y, y, 1e-7);
        }
}

// The contract the header states: conversions from any number of threads at
// once, and a load only while no other call runs.  Eight threads convert a
// fixed set of points for a few seconds on one grid, wait while the main
// thread loads another, then go on for a few seconds on that one; every
// answer must have the bits one thread got alone.  The thread sanitizer
// build runs this test.
TEST_F(Conversions, eight_threads_agree_bit_for_bit_with_one_thread_across_a_reload)
{
    const fixture::Grid grids[] = {fixture::makeGrid(10, 5, 8, 7, 9, true), fixture::makeGrid(3, 4, 8, 6, 10, false)};
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 20000; ++i)
        points.emplace_back(6.9 + 2.2 * ((i * 7919) % 10007) / 10007.0, 4.9 + 3.2 * ((i * 104729) % 10009) / 10009.0);
    std::vector<GeoPoint> one[2];
    for (int g = 1; g >= 0; --g) {  // ends with the first grid loaded
        load(grids[g]);
        for (const auto &[y, x] : points) {
            one[g].push_back(getMas(y, x));
            one[g].push_back(getGPS(y, x));
        }
    }
    ASSERT_FALSE(sameBits(one[0][0], one[1][0]));

    const std::string secondPath = fixture::writeTempFile("second.grid", fixture::encode(grids[1]));
    constexpr int kThreads = 8;
    const auto phaseLength = std::chrono::milliseconds(1500);
    std::barrier sync(kThreads + 1);
    struct Tally {
        long passes[2] = {0, 0};
        long mismatches = 0;
    };
    std::vector<Tally> tallies(kThreads);
    std::vector<std::thread> threads;
    for (Tally &tally : tallies)
        threads.emplace_back([&, &tally = tally] {
            for (int g = 0; g < 2; ++g) {
                sync.arrive_and_wait();  // the grid is in place
                const auto end = std::chrono::steady_clock::now() + phaseLength;
                do {
                    for (std::size_t i = 0; i < points.size(); ++i) {
                        const auto &[y, x] = points[i];
                        tally.mismatches += !sameBits(getMas(y, x), one[g][2 * i]);
                        tally.mismatches += !sameBits(getGPS(y, x), one[g][2 * i + 1]);
                    }
                    ++tally.passes[g];
                } while (std::chrono::steady_clock::now() < end);
                sync.arrive_and_wait();  // done with this grid
            }
        });
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    ::testing::internal::CaptureStderr();
    const int reloaded = LoadFile(secondPath.c_str());  // no conversion runs meanwhile
    ::testing::internal::GetCapturedStderr();
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    for (std::thread &t : threads)
        t.join();

    EXPECT_EQ(reloaded, 1);
    for (const Tally &t : tallies) {
        EXPECT_EQ(t.mismatches, 0);
        EXPECT_GE(t.passes[0], 1);
        EXPECT_GE(t.passes[1], 1);
    }
}

}  // namespace
