// A grid set through the grid API as a caller uses it: it opens where
// LoadFile refuses it, every direction gives the set's own answers bit for
// bit on any number of threads, contains and the area say where its
// members are, and it exports back as NTv2 (the export's contents are held
// to the source in the importer's tests).
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dravin.h"
#include "dravin_grid.h"
#include "grid_fixture.h"
#include "grid_set.h"
#include "grid_tag.h"
#include "set_fixture.h"

namespace {

// Equality by == would take 0.0 and -0.0 as the same and a NaN as different from itself; comparing
// the bytes settles both.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Parallel arrays: index i of both is one point, with the longitude in x and the latitude in y.
struct Points {
    std::vector<double> x, y;
};

// Over the nested fixture and around it, the antimeridian member on both
// sides of 180 degrees, and NaN.
Points points()
{
    Points p;
    // The fixed seed gives the same points on each run, so an index printed by a failure can be
    // looked up again.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> x(-1.0, 5.0), y(-1.0, 5.0), dateline(178.5, 181.5), near(-1.5, 1.5);
    for (int i = 0; i < 60000; ++i) {
        p.x.push_back(x(rng));
        p.y.push_back(y(rng));
    }
    for (int i = 0; i < 20000; ++i) {
        const double lon = dateline(rng);
        // Longitudes past 180 are folded to the negative side: 181.2 becomes -178.8, while 179.5
        // stays. The set therefore meets both spellings of places near the antimeridian.
        p.x.push_back(lon > 180.0 ? lon - 360.0 : lon);
        p.y.push_back(near(rng));
    }
    // The NaN point comes last, at index 80000, with an ordinary latitude, so the longitude alone
    // makes it unanswerable.
    p.x.push_back(NAN);
    p.y.push_back(1.0);
    return p;
}

class GridSetApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept as a member because the tests below also write these bytes to a file or patch
        // copies of them.
        bytes_ = set_fixture::encodeSet(set_fixture::nestedMembers());
        // Starts at -1 so that the success code expected below has to come from the call.
        int failure = -1;
        grid_ = dravin_grid_open_memory(bytes_.data(), bytes_.size(), &failure);
        ASSERT_NE(grid_, nullptr) << dravin_failure_text(failure);
        EXPECT_EQ(failure, DRAVIN_LOAD_OK);
        // The same bytes are read a second time by the internal loader into set_, which serves as
        // the reference for the handle's answers. The single-grid result goes to none and is not
        // used.
        dravin::OffsetGrid none{};
        bool isSet = false;
        ASSERT_TRUE(dravin::succeeded(
            dravin::loadGridOrSetFromMemory(bytes_.data(), bytes_.size(), &none, nullptr, &set_, &isSet)));
    }
    void TearDown() override
    {
        dravin_grid_close(grid_);
        dravin::releaseGridSet(&set_);
    }
    std::string bytes_;
    DravinGrid *grid_ = nullptr;
    // Value-initialised because TearDown releases it even when SetUp stopped before the load.
    dravin::GridSet set_{};
};

TEST_F(GridSetApi, every_direction_gives_the_sets_answers_on_any_thread_count)
{
    const Points p = points();
    const std::size_t n = p.x.size();
    // Pairs each public direction code with the set function that must give the same answers.
    // These functions take the latitude first, the reverse of the order of arrays in the API
    // calls.
    const struct {
        int direction;
        dravin::AreaPoint (*set)(const dravin::GridSet &, double, double);
    } directions[] = {{DRAVIN_TO_MAS, dravin::setToMas},
                      {DRAVIN_TO_GPS, dravin::setToGps},
                      {DRAVIN_TO_GPS_EXACT, dravin::setToGpsExact}};
    for (const auto &d : directions)
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(d.direction) + " on " + std::to_string(threads) + " threads");
            std::vector<double> ox(n), oy(n);
            std::vector<signed char> status(n);
            // Strides are in bytes: 8 from one double to the next and 1 between statuses. The
            // outputs are separate arrays, so p still holds the inputs for the comparison.
            ASSERT_EQ(dravin_grid_convert(grid_, d.direction, 0, n, p.x.data(), 8, p.y.data(), 8, ox.data(), 8,
                                          oy.data(), 8, status.data(), 1, threads),
                      DRAVIN_OK);
            std::size_t converted = 0, outside = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const dravin::AreaPoint want = d.set(set_, p.y[i], p.x[i]);
                // Points outside and the NaN point are compared as well, so what the API writes
                // for an unconverted point is held to the set's own result.
                ASSERT_TRUE(sameBits(ox[i], want.point.x) && sameBits(oy[i], want.point.y)) << i;
                // Translates the internal outcome into the public status; whatever is neither
                // converted nor outside counts as not converged.
                const int expected = want.outcome == dravin::PointOutcome::converted ? DRAVIN_POINT_CONVERTED
                                     : want.outcome == dravin::PointOutcome::outside ? DRAVIN_POINT_OUTSIDE
                                                                                      : DRAVIN_POINT_NOT_CONVERGED;
                ASSERT_EQ(status[i], expected) << i;
                converted += status[i] == DRAVIN_POINT_CONVERTED;
                outside += status[i] == DRAVIN_POINT_OUTSIDE;
            }
            // Keeps the loop from passing on one kind of point alone: with n = 80001, more than
            // 26667 points must convert and more than 8000 must lie outside.
            EXPECT_GT(converted, n / 3);
            EXPECT_GT(outside, n / 10);
        }
    // In place, and outside as NaN.
    std::vector<double> x = p.x, y = p.y;
    // Input and output are the same arrays here, which is why x and y are copies of p. The status
    // array is left out, so NaN is the sign of a point outside.
    ASSERT_EQ(dravin_grid_convert(grid_, DRAVIN_TO_MAS, DRAVIN_OUTSIDE_NAN, n, x.data(), 8, y.data(), 8, x.data(),
                                  8, y.data(), 8, nullptr, 0, 2),
              DRAVIN_OK);
    for (std::size_t i = 0; i < n; ++i) {
        // The expected answer is worked out from p, since x and y now hold results.
        const dravin::AreaPoint want = dravin::setToMas(set_, p.y[i], p.x[i]);
        if (want.outcome == dravin::PointOutcome::outside)
            ASSERT_TRUE(std::isnan(x[i]) && std::isnan(y[i])) << i;
        else
            ASSERT_TRUE(sameBits(x[i], want.point.x) && sameBits(y[i], want.point.y)) << i;
    }
    // The calls of 1.0 on a set give the set's answers too.
    std::vector<double> ox(n), oy(n);
    // This call takes no flags and no status array; its answers must match those of the newer call
    // in the same direction.
    ASSERT_EQ(dravin_grid_to_mas(grid_, n, p.x.data(), 8, p.y.data(), 8, ox.data(), 8, oy.data(), 8, 1), DRAVIN_OK);
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_TRUE(sameBits(ox[i], dravin::setToMas(set_, p.y[i], p.x[i]).point.x)) << i;
}

TEST_F(GridSetApi, contains_and_the_area_say_where_the_members_are)
{
    // In order: two points inside members, one just east of the nested members, one on each side
    // of the antimeridian, one far away, and a NaN longitude, which counts as not inside. -179.5
    // is the same meridian as 180.5.
    const double x[] = {0.5, 1.3, 5.0, -179.5, 179.5, 10.0, NAN};
    const double y[] = {0.5, 1.3, 0.5, 0.5, 0.5, 10.0, 0.0};
    unsigned char inside[7];
    ASSERT_EQ(dravin_grid_contains(grid_, 7, x, 8, y, 8, inside, 1, 1), DRAVIN_OK);
    const unsigned char expected[] = {1, 1, 0, 1, 1, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(inside[i], expected[i]) << i;
    DravinGridArea area;
    EXPECT_EQ(dravin_grid_area(grid_, &area, sizeof area), 1);
    // The box around the top-level members: 0..4 and 179..181 E.
    EXPECT_EQ(area.west, 0.0);
    // The east edge runs on past 180 instead of folding to -179, which keeps west below east. The
    // box is only a bound: the point 5.0, 0.5 tested above falls within it, yet no member contains
    // it.
    EXPECT_EQ(area.east, 181.0);
    EXPECT_EQ(area.south, -1.0);
    EXPECT_EQ(area.north, 4.0);
    EXPECT_EQ(area.from_source, 1);
    EXPECT_EQ(area.wraps_longitude, 1);
    DravinGridInfo info;
    dravin_grid_info(grid_, &info);
    // The count takes in the nested members too, although the box is drawn around the top-level
    // ones.
    long long records = 0;
    for (const auto &m : set_fixture::nestedMembers())
        records += m.grid.header.recordCount;
    EXPECT_EQ(info.record_count, records);
}

TEST_F(GridSetApi, loadfile_refuses_a_set_by_its_code_where_the_grid_api_opens_it)
{
    const std::string path = fixture::writeTempFile("api-set.set", bytes_);
    ::testing::internal::CaptureStderr();
    // The capture must already be running when LoadFile is called, because the reason goes to
    // stderr and the return value is just 0.
    EXPECT_EQ(LoadFile(path.c_str()), 0);
    // The text is looked up by its code, so the wording can change without touching this test.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(dravin_failure_text(DRAVIN_LOAD_GRID_SET)),
              std::string::npos);
    int failure = 0;
    // The very file just refused must open here, which shows the refusal was about the kind of
    // file and not about damage to it.
    DravinGrid *fromFile = dravin_grid_open(path.c_str(), &failure);
    ASSERT_NE(fromFile, nullptr) << dravin_failure_text(failure);
    dravin_grid_close(fromFile);
    std::remove(path.c_str());
}

TEST_F(GridSetApi, exports_back_as_ntv2_subgrids)
{
    // Makes an empty file to get a usable path. The export has to replace its contents, or the
    // 48-byte read below comes up short.
    const std::string base = fixture::writeTempFile("api-set-export.gsb", "");
    char message[256];
    ASSERT_EQ(dravin_grid_export(grid_, DRAVIN_EXPORT_NTV2, base.c_str(), nullptr, message, sizeof message),
              DRAVIN_OK)
        << message;
    std::FILE *f = std::fopen(base.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Three NTv2 header records of 16 bytes, each an 8-byte key followed by an 8-byte value. The
    // third starts at 32, so its value starts at 40.
    char head[48];
    ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
    std::fclose(f);
    // NUM_FILE: five subgrids.
    EXPECT_EQ(std::memcmp(head + 32, "NUM_FILE", 8), 0);
    // The count is an integer stored low byte first, so 5 shows in its first byte; the other byte
    // order would put a zero there.
    EXPECT_EQ(head[40], 5);
    std::remove(base.c_str());
}

// The systems a set names are its first member's (the other members'
// bytes are not read for them); a set without, or with bytes no tag
// writes there, still opens and names none.
TEST_F(GridSetApi, a_set_names_the_systems_its_first_member_carries)
{
    dravin::GridTag systems = set_fixture::germanSystems();
    const std::vector<set_fixture::Member> members = set_fixture::nestedMembers();
    // Members lie end to end after the set's own header and table, so the second begins where the
    // encoding of the first ends.
    const std::size_t first = static_cast<std::size_t>(dravin::setMembersStart(5));
    const std::size_t second = first + fixture::encode(members[0].grid).size();
    struct Case {
        const char *what;
        std::size_t at;  // whose header gets the tag
        bool gpsIsTarget;
        const char *gps, *mas;
        int gpsEpsg, masEpsg;
    };
    // The first two cases write the same tag and differ only in which side GPS is on: DHDN90
    // (4314) is the source and ETRS89 (4258) the target, so the flag swaps the names and codes
    // expected. A tag in the second member must leave both names empty.
    const Case cases[] = {
        {"GPS the source", first, false, "DHDN90", "ETRS89", 4314, 4258},
        {"GPS the target", first, true, "ETRS89", "DHDN90", 4258, 4314},
        {"the second member's tag", second, false, "", "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so a tag written by an earlier case does not carry over.
        std::string bytes = bytes_;
        systems.gpsIsSourceTarget = c.gpsIsTarget;
        dravin::encodeSetSystems(systems, members[0].entry, reinterpret_cast<unsigned char *>(&bytes[c.at]));
        int failure = -1;
        DravinGrid *g = dravin_grid_open_memory(bytes.data(), bytes.size(), &failure);
        ASSERT_NE(g, nullptr) << dravin_failure_text(failure);
        DravinGridArea area, plain;
        ASSERT_EQ(dravin_grid_area(g, &area, sizeof area), 1);
        ASSERT_EQ(dravin_grid_area(grid_, &plain, sizeof plain), 1);
        EXPECT_STREQ(area.gps_system, c.gps);
        EXPECT_STREQ(area.mas_system, c.mas);
        EXPECT_EQ(area.gps_epsg, c.gpsEpsg);
        EXPECT_EQ(area.mas_epsg, c.masEpsg);
        EXPECT_EQ(area.gps_is_source_target, c.gpsIsTarget ? 1 : 0);
        // The names change nothing of where the set answers.
        EXPECT_EQ(std::memcmp(&area, &plain, offsetof(DravinGridArea, gps_is_source_target)), 0);
        dravin_grid_close(g);
    }

    DravinGridArea unnamed;
    ASSERT_EQ(dravin_grid_area(grid_, &unnamed, sizeof unnamed), 1);
    EXPECT_STREQ(unnamed.gps_system, "");
    EXPECT_EQ(unnamed.gps_epsg, 0);
    // Bytes 28 to 127 of the first member that no tag writes: no names,
    // as for a single grid.
    const std::string filled = set_fixture::encodeSet(members).substr(0, first) +
                               fixture::encode(members[0].grid, 0xA5) +
                               set_fixture::encodeSet(members).substr(second);
    int failure = -1;
    DravinGrid *g = dravin_grid_open_memory(filled.data(), filled.size(), &failure);
    ASSERT_NE(g, nullptr) << dravin_failure_text(failure);
    DravinGridArea area;
    ASSERT_EQ(dravin_grid_area(g, &area, sizeof area), 1);
    EXPECT_STREQ(area.gps_system, "");
    EXPECT_STREQ(area.mas_system, "");
    dravin_grid_close(g);
}

// The NTv2 export names the set's systems in its header, as a grid's does.
TEST_F(GridSetApi, a_named_set_exports_its_systems_names)
{
    const std::string bytes =
        set_fixture::nameSystems(bytes_, set_fixture::nestedMembers()[0].entry, set_fixture::germanSystems());
    int failure = -1;
    DravinGrid *g = dravin_grid_open_memory(bytes.data(), bytes.size(), &failure);
    ASSERT_NE(g, nullptr) << dravin_failure_text(failure);
    const std::string path = fixture::writeTempFile("api-named-set.gsb", "");
    char message[256];
    ASSERT_EQ(dravin_grid_export(g, DRAVIN_EXPORT_NTV2, path.c_str(), nullptr, message, sizeof message), DRAVIN_OK)
        << message;
    dravin_grid_close(g);
    std::FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Seven records of 16 bytes. Counting from 0, the two names are in records 5 and 6, at 5 × 16
    // = 80 and 6 × 16 = 96.
    char head[112];
    ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
    std::fclose(f);
    // Each comparison covers an 8-character key and an 8-character value, so the six-letter names
    // must be padded with two spaces.
    std::remove(path.c_str());
    // SYSTEM_F and SYSTEM_T, the fifth and sixth 16-byte records.
    EXPECT_EQ(std::string(head + 80, 16), "SYSTEM_FDHDN90  ");
    EXPECT_EQ(std::string(head + 96, 16), "SYSTEM_TETRS89  ");
}

}  // namespace
