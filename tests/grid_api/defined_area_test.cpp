// The defined area through the grid API: dravin_grid_area, and
// dravin_grid_convert answering inside the area with the exports' bits and
// passing every other point through bit for bit.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dravin.h"
#include "dravin_grid.h"
#include "grid_fixture.h"
#include "grid_tag.h"
#include "suite_grids.h"

namespace {

// Checks that a grid tagged with a source's extent converts points inside it exactly as getMas and
// getGPS do, and by default hands the rest back unchanged, marked as outside. Each test builds a
// Tagged, which loads one file twice: as the process grid that getMas and getGPS read, and as the
// handle the API calls take. Single points go through convert, and expectConverted or
// expectPassedThrough judges the answer against the process grid or the input. The comparisons
// therefore need the test's own file to be the one loaded last.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares the stored bytes, because == would take 0.0 for -0.0 and would find a NaN unequal to
// itself.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A grid over the frame xMin..xMax, yMin..yMax tagged with the extent
// west..east, south..north, written to a file, made the process grid and
// opened through the API.
struct Tagged {
    // Null when the open fails. A constructor cannot hold a gtest ASSERT, so each test checks the
    // handle with ASSERT_NE before using it.
    DravinGrid *grid = nullptr;
    std::string path;
    Tagged(const char *name, int xMin, int xMax, int yMin, int yMax, double west, double east, double south,
           double north, bool tag = true, double tolerance = 0)
    {
        // The whole file image is built in memory first, so the tag can be written into it before
        // LoadFile and dravin_grid_open read the same bytes from disk.
        std::string bytes = fixture::encode(fixture::makeGrid(4, xMin, xMax, yMin, yMax, true));
        if (tag) {
            dravin::GridTag t = {};
            t.west = west;
            t.east = east;
            t.south = south;
            t.north = north;
            t.gpsIsSourceTarget = true;
            dravin::setTagName(t.sourceName, "OLD");
            dravin::setTagName(t.targetName, "NEW");
            t.sourceEpsg = 4275;
            t.targetEpsg = 4171;
            // A tolerance of 0 does not close the edges: the area then reports 1e-7 degrees, the
            // least it uses.
            t.edgeTolerance = tolerance;
            dravin::encodeGridTag(t, reinterpret_cast<unsigned char *>(bytes.data()));
        }
        path = fixture::writeTempFile(name, bytes);
        ::testing::internal::CaptureStderr();
        // This replaces the grid an earlier test loaded; getMas and getGPS answer from this file
        // from here on. What it prints to stderr is captured and dropped.
        EXPECT_EQ(LoadFile(path.c_str()), 1);
        ::testing::internal::GetCapturedStderr();
        grid = dravin_grid_open(path.c_str(), nullptr);
        EXPECT_NE(grid, nullptr);
    }
    // The destructor closes the handle and deletes the file, so a copy would do both twice.
    Tagged(const Tagged &) = delete;
    Tagged &operator=(const Tagged &) = delete;
    ~Tagged()
    {
        dravin_grid_close(grid);
        std::remove(path.c_str());
    }
};

struct Answer {
    double x, y;
    signed char status;
};

// Sends one point through the array call, with strides of 8 bytes for the doubles and 1 for the
// status. A refusal is recorded, and the answer is returned all the same.
Answer convert(const DravinGrid *grid, int direction, double x, double y, unsigned flags = 0)
{
    Answer a = {0, 0, 9};
    EXPECT_EQ(dravin_grid_convert(grid, direction, flags, 1, &x, 8, &y, 8, &a.x, 8, &a.y, 8, &a.status, 1, 1),
              DRAVIN_OK);
    return a;
}

// What the exports give where the rule converts: getMas, getGPS, or a
// point whose getMas image is the input.
void expectConverted(int direction, double x, double y, const Answer &a, double shift = 0)
{
    ASSERT_EQ(a.status, DRAVIN_POINT_CONVERTED);
    if (direction == DRAVIN_TO_MAS) {
        // The exports take y before x. With shift 360 an x of -179.5 is looked up at 180.5, and
        // 360 is taken off the result to bring it back to the side it came from.
        const GeoPoint p = getMas(y, x + shift);
        EXPECT_TRUE(sameBits(a.x, shift == 0 ? p.x : p.x - shift) && sameBits(a.y, p.y));
    } else if (direction == DRAVIN_TO_GPS) {
        const GeoPoint p = getGPS(y, x + shift);
        EXPECT_TRUE(sameBits(a.x, shift == 0 ? p.x : p.x - shift) && sameBits(a.y, p.y));
    } else {
        // The exact inverse is judged by its round trip instead of by bits: its answer goes
        // forward through getMas and must land within 1e-11 degrees of the input in both
        // coordinates.
        const GeoPoint back = getMas(a.y, a.x + shift);
        EXPECT_LT(std::fabs(back.x - shift - x), 1e-11);
        EXPECT_LT(std::fabs(back.y - y), 1e-11);
    }
}

void expectPassedThrough(double x, double y, const Answer &a)
{
    EXPECT_EQ(a.status, DRAVIN_POINT_OUTSIDE);
    EXPECT_TRUE(sameBits(a.x, x) && sameBits(a.y, y)) << a.x << " " << a.y;
}

const int kDirections[] = {DRAVIN_TO_MAS, DRAVIN_TO_GPS, DRAVIN_TO_GPS_EXACT};

// The Mas point of a GPS point, for the two inverse directions.
double masX(double x, double y)
{
    // Reads the process grid, so this is the Mas image only while the test's own file is the one
    // loaded.
    return getMas(y, x).x;
}

double masY(double x, double y)
{
    return getMas(y, x).y;
}

// Each row: a GPS point; whether the rule converts it.  Run through
// to_mas as it is, and through both inverses as its Mas image.
struct Row {
    const char *what;
    double x, y;
    bool converted;
};

TEST(GridArea, convert_answers_inside_the_source_extent_and_passes_the_margin_through)
{
    // Frame 10..13 x 50..53, the source's extent 11..12 x 51..52.
    Tagged g("area.grid", 10, 13, 50, 53, 11, 12, 51, 52);
    ASSERT_NE(g.grid, nullptr);
    // With no tolerance in the tag the edges reach 1e-7 degrees out, so 12 + 5e-8 still converts
    // and 12 + 3e-7 does not. The margin points, such as 10.5, 50.5, do have a lookup in the grid,
    // whose range ends near 12.75 by 52.75; the extent alone holds them back.
    const Row rows[] = {
        {"inside", 11.5, 51.5, true},
        {"on the east edge", 12, 51.5, true},
        {"on the corner", 11, 51, true},
        {"within the edge tolerance", 12 + 5e-8, 52 + 5e-8, true},
        {"beyond the tolerance", 12 + 3e-7, 51.5, false},
        {"in the margin", 10.5, 50.5, false},
        {"in the margin north", 11.5, 52.4, false},
        {"beyond the frame", 20, 51.5, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        for (int direction : kDirections) {
            SCOPED_TRACE(direction);
            const double x = direction == DRAVIN_TO_MAS ? r.x : masX(r.x, r.y);
            const double y = direction == DRAVIN_TO_MAS ? r.y : masY(r.x, r.y);
            const Answer a = convert(g.grid, direction, x, y);
            if (r.converted)
                expectConverted(direction, x, y, a);
            else
                expectPassedThrough(x, y, a);
        }
    }
}

// A point outside keeps its bits, a negative zero its sign (getMas's x + 0
// does not), and NaN is outside; with DRAVIN_OUTSIDE_NAN it comes back NaN.
TEST(GridArea, an_outside_point_passes_through_bit_for_bit_or_comes_back_nan)
{
    Tagged g("zero.grid", 10, 13, 50, 53, 11, 12, 51, 52);
    ASSERT_NE(g.grid, nullptr);
    // Besides the zeros and NaNs, 10.2, 50.2 lies inside the grid's range but outside the extent,
    // where a lookup could be made and must not show in the answer.
    const double points[][2] = {{-0.0, -0.0}, {-0.0, 51.5}, {kNaN, 51.5}, {11.5, kNaN}, {10.2, 50.2}};
    for (const auto &p : points) {
        for (int direction : kDirections) {
            SCOPED_TRACE(std::to_string(p[0]) + " " + std::to_string(p[1]) + " direction " +
                         std::to_string(direction));
            const Answer a = convert(g.grid, direction, p[0], p[1]);
            EXPECT_EQ(a.status, DRAVIN_POINT_OUTSIDE);
            // A NaN input needs only to come back as some NaN, while the other coordinate of the
            // same point must keep its exact bits.
            EXPECT_TRUE(sameBits(a.x, p[0]) || (std::isnan(a.x) && std::isnan(p[0])));
            EXPECT_TRUE(sameBits(a.y, p[1]) || (std::isnan(a.y) && std::isnan(p[1])));
            const Answer marked = convert(g.grid, direction, p[0], p[1], DRAVIN_OUTSIDE_NAN);
            EXPECT_EQ(marked.status, DRAVIN_POINT_OUTSIDE);
            // Both coordinates turn into NaN, even when only one of them was the cause.
            EXPECT_TRUE(std::isnan(marked.x) && std::isnan(marked.y));
        }
    }
    // Inside, the flag changes nothing.
    const Answer in = convert(g.grid, DRAVIN_TO_MAS, 11.5, 51.5, DRAVIN_OUTSIDE_NAN);
    expectConverted(DRAVIN_TO_MAS, 11.5, 51.5, in);
}

// A source spanning the antimeridian (frame 178..182, extent 179..181):
// -179.5 stands for 180.5 and comes back on its own side.
TEST(GridArea, longitudes_wrap_where_the_source_crosses_the_antimeridian)
{
    Tagged g("wrap.grid", 178, 182, -42, -38, 179, 181, -41, -39);
    ASSERT_NE(g.grid, nullptr);
    for (int direction : kDirections) {
        SCOPED_TRACE(direction);
        // East of 180 given as west longitude, and as it is; west of 180.
        const double gpsX[] = {-179.5, 180.5, 179.5, -180.0};
        // The turn added to reach the frame's numbering: -179.5 + 360 = 180.5 and -180 + 360 =
        // 180, while 180.5 and 179.5 already lie in it.
        const double shift[] = {360, 0, 0, 360};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(gpsX[i]);
            // The Mas image is worked out in the frame's numbering and then brought back by the
            // same turn, so an inverse is given its x on the side the GPS point was written on.
            const double x = direction == DRAVIN_TO_MAS ? gpsX[i] : masX(gpsX[i] + shift[i], -40) - shift[i];
            const double y = direction == DRAVIN_TO_MAS ? -40 : masY(gpsX[i] + shift[i], -40);
            const Answer a = convert(g.grid, direction, x, y);
            expectConverted(direction, x, y, a, shift[i]);
            // An answer to -179.5 must stay below -179, which fails if it comes back near 180.5;
            // for the unshifted points the bound is 181.
            EXPECT_LT(a.x, -179.0 + (shift[i] == 0 ? 360 : 0));
        }
        // Beyond the extent on the wrapped side: outside.
        const Answer beyond = convert(g.grid, direction, -178.5, -40);
        // -178.5 stands for 181.5, past the east edge at 181 though still within the frame that
        // ends at 182.
        expectPassedThrough(-178.5, -40, beyond);
    }
    DravinGridArea area;
    ASSERT_EQ(dravin_grid_area(g.grid, &area, sizeof area), 1);
    EXPECT_EQ(area.wraps_longitude, 1);
    unsigned char inside[2];
    const double xs[] = {-179.5, -178.5}, ys[] = {-40, -40};
    ASSERT_EQ(dravin_grid_contains(g.grid, 2, xs, 8, ys, 8, inside, 1, 1), DRAVIN_OK);
    EXPECT_EQ(inside[0], 1);
    EXPECT_EQ(inside[1], 0);
}

TEST(GridArea, area_reports_the_extent_and_the_systems_in_the_size_the_caller_knows)
{
    Tagged g("report.grid", 10, 13, 50, 53, 11, 12, 51, 52);
    ASSERT_NE(g.grid, nullptr);
    DravinGridArea area;
    ASSERT_EQ(dravin_grid_area(g.grid, &area, sizeof area), 1);
    EXPECT_EQ(area.west, 11.0);
    EXPECT_EQ(area.east, 12.0);
    EXPECT_EQ(area.south, 51.0);
    EXPECT_EQ(area.north, 52.0);
    EXPECT_EQ(area.tolerance, 1e-7);
    EXPECT_EQ(area.from_source, 1);
    EXPECT_EQ(area.wraps_longitude, 0);
    // GPS is the source's target system: getMas takes NEW and gives OLD.
    EXPECT_EQ(area.gps_is_source_target, 1);
    EXPECT_STREQ(area.gps_system, "NEW");
    EXPECT_STREQ(area.mas_system, "OLD");
    EXPECT_EQ(area.gps_epsg, 4171);
    EXPECT_EQ(area.mas_epsg, 4275);

    // A caller built when the struct held only the extent gets only that.
    unsigned char bytes[sizeof(DravinGridArea)];
    // The fill makes a write visible: byte 32, the first one past four doubles, must still hold it
    // after a call that was given a size of 32.
    std::memset(bytes, 0xAB, sizeof bytes);
    ASSERT_EQ(dravin_grid_area(g.grid, reinterpret_cast<DravinGridArea *>(bytes), 4 * sizeof(double)), 1);
    double west;
    std::memcpy(&west, bytes, sizeof west);
    EXPECT_EQ(west, 11.0);
    EXPECT_EQ(bytes[4 * sizeof(double)], 0xAB);

    EXPECT_EQ(dravin_grid_area(nullptr, &area, sizeof area), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_area(g.grid, nullptr, sizeof area), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_area(g.grid, &area, 0), DRAVIN_BAD_ARGUMENT);
}

// The tag's tolerance (PROJ's, from the source's spacings) widens the
// edges where it is wider than the least, 1e-7 degrees.
TEST(GridArea, the_edges_reach_as_far_as_the_tags_tolerance)
{
    Tagged g("tolerance.grid", 10, 13, 50, 53, 11, 12, 51, 52, true, 2.6666666666666666e-6);
    ASSERT_NE(g.grid, nullptr);
    DravinGridArea area;
    ASSERT_EQ(dravin_grid_area(g.grid, &area, sizeof area), 1);
    // The tolerance comes back in whole steps of 1e-9 degrees: 2666.67 of them are reported as
    // 2667.
    EXPECT_EQ(area.tolerance, 2667e-9);
    // The rows stand on either side of that width: 2.6e-6 beyond an edge still converts, 2.7e-6
    // does not. Between them they try the east, west, north and south edges.
    const struct {
        double x, y;
        bool converted;
    } rows[] = {{12 + 2.6e-6, 51.5, true}, {11 - 2.6e-6, 51.5, true}, {11.5, 52 + 2.6e-6, true},
                {12 + 2.7e-6, 51.5, false}, {11.5, 51 - 2.7e-6, false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + " " + std::to_string(r.y));
        const Answer a = convert(g.grid, DRAVIN_TO_MAS, r.x, r.y);
        if (r.converted)
            expectConverted(DRAVIN_TO_MAS, r.x, r.y, a);
        else
            expectPassedThrough(r.x, r.y, a);
    }
}

// Without the tag the area is the accepted range, and convert gives the
// exports' bits wherever the lookup does.
TEST(GridArea, a_grid_without_the_tag_is_defined_over_its_accepted_range)
{
    Tagged g("plain.grid", 10, 13, 50, 53, 0, 0, 0, 0, false);
    ASSERT_NE(g.grid, nullptr);
    DravinGridArea area;
    ASSERT_EQ(dravin_grid_area(g.grid, &area, sizeof area), 0);
    DravinGridInfo info;
    dravin_grid_info(g.grid, &info);
    EXPECT_EQ(area.west, info.x_first);
    EXPECT_EQ(area.east, info.x_last);
    EXPECT_EQ(area.south, info.y_first);
    EXPECT_EQ(area.north, info.y_last);
    EXPECT_EQ(area.from_source, 0);
    EXPECT_STREQ(area.gps_system, "");
    EXPECT_EQ(area.gps_epsg, 0);
    EXPECT_EQ(area.mas_epsg, 0);
    const Answer a = convert(g.grid, DRAVIN_TO_MAS, 10.5, 50.5);
    expectConverted(DRAVIN_TO_MAS, 10.5, 50.5, a);
}

// Many points, split across threads and run through the kernel in blocks:
// the same bits and statuses as one point at a time, and contains agrees.
TEST(GridArea, convert_over_arrays_gives_the_bits_of_one_point_at_a_time)
{
    Tagged g("many.grid", 10, 13, 50, 53, 11, 12, 51, 52);
    ASSERT_NE(g.grid, nullptr);
    std::vector<double> x, y;
    // The box reaches past the frame on all sides, 3.4 degrees each way, while the extent is one
    // degree square, so fewer than one point in ten should convert.
    suite::randomPoints({9.8, 13.2, 49.8, 53.2}, 40000, 11, &x, &y);
    const std::size_t n = x.size();
    for (int direction : {DRAVIN_TO_MAS, DRAVIN_TO_GPS}) {
        SCOPED_TRACE(direction);
        std::vector<double> ox(n), oy(n);
        std::vector<signed char> status(n);
        ASSERT_EQ(dravin_grid_convert(g.grid, direction, 0, n, x.data(), 8, y.data(), 8, ox.data(), 8, oy.data(), 8,
                                      status.data(), 1, 4),
                  DRAVIN_OK);
        std::size_t outside = 0;
        for (std::size_t i = 0; i < n; i += 7) {
            const Answer one = convert(g.grid, direction, x[i], y[i]);
            ASSERT_TRUE(sameBits(one.x, ox[i]) && sameBits(one.y, oy[i]) && one.status == status[i]) << i;
            outside += status[i] == DRAVIN_POINT_OUTSIDE;
        }
        // The two bounds make sure the sample held both kinds of point; without them, agreement
        // between the two ways of calling would prove little.
        EXPECT_GT(outside, 0u);
        EXPECT_LT(outside, n / 7);
        // contains takes GPS points, so it can be set against the statuses only in the direction
        // whose input is GPS.
        if (direction == DRAVIN_TO_MAS) {
            std::vector<unsigned char> inside(n);
            ASSERT_EQ(dravin_grid_contains(g.grid, n, x.data(), 8, y.data(), 8, inside.data(), 1, 2), DRAVIN_OK);
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(inside[i] == 1, status[i] == DRAVIN_POINT_CONVERTED) << i;
        }
    }
    // In place: the outputs over the inputs.
    std::vector<double> ix = x, iy = y, ox(n), oy(n);
    ASSERT_EQ(dravin_grid_convert(g.grid, DRAVIN_TO_MAS, 0, n, x.data(), 8, y.data(), 8, ox.data(), 8, oy.data(), 8,
                                  nullptr, 0, 1),
              DRAVIN_OK);
    // Each input pair has to be read before its result is stored over it. The thread count of 0
    // must not change the bits either.
    ASSERT_EQ(dravin_grid_convert(g.grid, DRAVIN_TO_MAS, 0, n, ix.data(), 8, iy.data(), 8, ix.data(), 8, iy.data(),
                                  8, nullptr, 0, 0),
              DRAVIN_OK);
    EXPECT_EQ(std::memcmp(ix.data(), ox.data(), n * 8), 0);
    EXPECT_EQ(std::memcmp(iy.data(), oy.data(), n * 8), 0);
}

// DRAVIN_FRAME: the frame's answer, margins included, with the status the
// accepted range gives; the calls of 1.0 are this call.
TEST(GridArea, the_frame_flag_gives_the_frames_bits_with_the_ranges_statuses)
{
    Tagged g("frame.grid", 10, 13, 50, 53, 11, 12, 51, 52);
    ASSERT_NE(g.grid, nullptr);
    DravinGridInfo info;
    dravin_grid_info(g.grid, &info);
    std::vector<double> x, y;
    suite::randomPoints({9.8, 13.2, 49.8, 53.2}, 5000, 5, &x, &y);
    // Negative zero is outside the range, and with this flag the answer has getMas's bits, which
    // turn it into 0.0, unlike the pass-through without the flag.
    x.push_back(-0.0);
    y.push_back(51.5);
    const std::size_t n = x.size();
    for (int direction : kDirections) {
        SCOPED_TRACE(direction);
        std::vector<double> ox(n), oy(n), nx(n), ny(n), wx(n), wy(n);
        std::vector<signed char> status(n), nanStatus(n), oldStatus(n);
        ASSERT_EQ(dravin_grid_convert(g.grid, direction, DRAVIN_FRAME, n, x.data(), 8, y.data(), 8, ox.data(), 8,
                                      oy.data(), 8, status.data(), 1, 2),
                  DRAVIN_OK);
        ASSERT_EQ(dravin_grid_convert(g.grid, direction, DRAVIN_FRAME | DRAVIN_OUTSIDE_NAN, n, x.data(), 8, y.data(),
                                      8, nx.data(), 8, ny.data(), 8, nanStatus.data(), 1, 1),
                  DRAVIN_OK);
        if (direction == DRAVIN_TO_MAS)
            dravin_grid_to_mas(g.grid, n, x.data(), 8, y.data(), 8, wx.data(), 8, wy.data(), 8, 1);
        else if (direction == DRAVIN_TO_GPS)
            dravin_grid_to_gps(g.grid, n, x.data(), 8, y.data(), 8, wx.data(), 8, wy.data(), 8, 1);
        else
            dravin_grid_to_gps_exact(g.grid, n, x.data(), 8, y.data(), 8, wx.data(), 8, wy.data(), 8,
                                     oldStatus.data(), 1, 1);
        std::size_t outside = 0;
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const GeoPoint e = direction == DRAVIN_TO_MAS ? getMas(y[i], x[i]) : getGPS(y[i], x[i]);
            ASSERT_TRUE(sameBits(ox[i], wx[i]) && sameBits(oy[i], wy[i]));
            if (direction != DRAVIN_TO_GPS_EXACT) {
                ASSERT_TRUE(sameBits(ox[i], e.x) && sameBits(oy[i], e.y));
                // Judged on the input itself and with no tolerance, for GPS and Mas points alike;
                // the extent 11 to 12 in the tag plays no part.
                const bool in = x[i] >= info.x_first && x[i] <= info.x_last && y[i] >= info.y_first &&
                                y[i] <= info.y_last;
                ASSERT_EQ(status[i], in ? DRAVIN_POINT_CONVERTED : DRAVIN_POINT_OUTSIDE);
            } else {
                // The exact inverse can also fail to converge, so its status is taken from
                // dravin_grid_to_gps_exact instead of being worked out here.
                ASSERT_EQ(status[i], oldStatus[i]);
            }
            ASSERT_EQ(nanStatus[i], status[i]);
            if (status[i] == DRAVIN_POINT_OUTSIDE) {
                ++outside;
                ASSERT_TRUE(std::isnan(nx[i]) && std::isnan(ny[i]));
            } else {
                ASSERT_TRUE(sameBits(nx[i], ox[i]) && sameBits(ny[i], oy[i]));
            }
        }
        EXPECT_GT(outside, 0u);
        EXPECT_LT(outside, n - n / 4);
    }
}

TEST(GridArea, convert_refuses_what_it_does_not_know_and_writes_nothing)
{
    Tagged g("refuse.grid", 10, 13, 50, 53, 11, 12, 51, 52);
    ASSERT_NE(g.grid, nullptr);
    double x[2] = {11.5, 11.6}, y[2] = {51.5, 51.6}, ox[2] = {7, 7}, oy[2] = {7, 7};
    signed char s[2] = {9, 9};
    // One fault at a time: direction, flag, null grid, status stride, output stride, thread count,
    // null input. The strides of 0 are refused because there are two points to write.
    EXPECT_EQ(dravin_grid_convert(g.grid, 3, 0, 2, x, 8, y, 8, ox, 8, oy, 8, s, 1, 1), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_convert(g.grid, DRAVIN_TO_MAS, 4, 2, x, 8, y, 8, ox, 8, oy, 8, s, 1, 1),
              DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_convert(nullptr, DRAVIN_TO_MAS, 0, 2, x, 8, y, 8, ox, 8, oy, 8, s, 1, 1),
              DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_convert(g.grid, DRAVIN_TO_MAS, 0, 2, x, 8, y, 8, ox, 8, oy, 8, s, 0, 1),
              DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_convert(g.grid, DRAVIN_TO_MAS, 0, 2, x, 8, y, 8, ox, 0, oy, 8, s, 1, 1),
              DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_convert(g.grid, DRAVIN_TO_MAS, 0, 2, x, 8, y, 8, ox, 8, oy, 8, s, 1, -1),
              DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_convert(g.grid, DRAVIN_TO_MAS, 0, 2, nullptr, 8, y, 8, ox, 8, oy, 8, s, 1, 1),
              DRAVIN_BAD_ARGUMENT);
    EXPECT_TRUE(ox[0] == 7 && ox[1] == 7 && oy[0] == 7 && oy[1] == 7 && s[0] == 9 && s[1] == 9);
    EXPECT_EQ(dravin_grid_convert(g.grid, DRAVIN_TO_MAS, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                  nullptr, 0, 1),
              DRAVIN_OK);
}

}  // namespace
