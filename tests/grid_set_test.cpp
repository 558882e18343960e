// Grid sets made in code: which member answers a point (children before
// parents, the holds, the antimeridian), the conversions, the exact inverse
// that moves on to another member as PROJ's does, and the files refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "grid_loader.h"
#include "grid_set.h"
#include "grid_set_format.h"
#include "set_fixture.h"

namespace {

using dravin::SetEntry;
using set_fixture::encodeSet;
using set_fixture::member;
using set_fixture::Member;
using set_fixture::nestedMembers;

struct LoadedSet {
    dravin::GridSet set{};
    dravin::LoadResult result{};
    explicit LoadedSet(const std::string &bytes)
    {
        dravin::OffsetGrid grid{};
        bool isSet = false;
        result = dravin::loadGridOrSetFromMemory(bytes.data(), bytes.size(), &grid, nullptr, &set, &isSet);
        EXPECT_TRUE(isSet);
        dravin::releaseGrid(&grid);
    }
    ~LoadedSet() { dravin::releaseGridSet(&set); }
};

TEST(GridSet, the_finest_member_holding_a_point_answers_it)
{
    LoadedSet s(encodeSet(nestedMembers()));
    ASSERT_TRUE(dravin::succeeded(s.result)) << s.result.failure;
    ASSERT_EQ(s.set.count, 5);
    const double hold = 1e-5 * 2.0 * 0.25;  // the children's
    const struct {
        double x, y;
        int member;
        double shift;
    } rows[] = {
        {0.5, 0.5, 0, 0},            {1.1, 1.1, 1, 0},         {1.3, 1.3, 2, 0},
        {1.5, 1.5, 2, 0},            // on the grandchild's corner
        {1.75, 1.5, 1, 0},           // in both children: the first listed
        {2.5, 1.5, 3, 0},            {2.0 + hold * 0.9, 1.1, 1, 0},
        {3.0 + hold * 1.1, 1.1, 0, 0},  // just beyond the sibling's hold
        {1 - hold * 0.9, 2, 1, 0},   {4.0, 4.0, 0, 0},         {180.5, 0, 4, 0},
        {-179.5, 0.5, 4, 360.0},     {179.0, -1.0, 4, 0},       {5.0, 0.5, -1, 0},
        {0.5, -0.01, -1, 0},         {NAN, 1, -1, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + " " + std::to_string(row.y));
        double shift = 99;
        const std::int32_t k = dravin::memberAt(s.set, row.x, row.y, &shift);
        EXPECT_EQ(k, row.member);
        const dravin::AreaPoint mas = dravin::setToMas(s.set, row.y, row.x);
        if (row.member < 0) {
            EXPECT_EQ(mas.outcome, dravin::PointOutcome::outside);
            EXPECT_TRUE(std::memcmp(&mas.point.x, &row.x, sizeof row.x) == 0);
            continue;
        }
        EXPECT_EQ(shift, row.shift);
        const double dx = 0.01 + 0.02 * row.member, dy = dx + 0.01;
        EXPECT_EQ(mas.outcome, dravin::PointOutcome::converted);
        EXPECT_NEAR(mas.point.x, row.x + dx, 1e-12);
        EXPECT_NEAR(mas.point.y, row.y + dy, 1e-12);
    }
}

TEST(GridSet, the_exact_inverse_moves_on_to_the_member_its_iterate_reaches)
{
    // A child that shifts by half a degree east inside a parent that does
    // not shift.  From a Mas point in the child the first step lands west of
    // it, in the parent, where PROJ goes on and the point itself is the
    // answer; with the child alone the step it took stands.  From a Mas
    // point in the parent PROJ keeps to the parent, even where its
    // iterates enter the child.
    const Member parent = member("P", -1, 0, 0, 5, 5, 0.25, 0.0, 0.0);
    const Member shifting = member("P", -1, 0, 0, 5, 5, 0.25, 0.2, 0.0);
    const Member child = member("C", 0, 2, 2, 3, 3, 0.25, 0.5, 0.0);
    Member alone = child;
    alone.entry.parent = -1;
    const struct {
        std::vector<Member> members;
        double masX, gpsX;
    } rows[] = {{{parent, child}, 2.2, 2.2}, {{alone}, 2.2, 1.7}, {{shifting, child}, 3.1, 2.9}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.members.size()) + " members from " + std::to_string(row.masX));
        LoadedSet s(encodeSet(row.members));
        ASSERT_TRUE(dravin::succeeded(s.result));
        const dravin::AreaPoint p = dravin::setToGpsExact(s.set, 2.5, row.masX);
        EXPECT_EQ(p.outcome, dravin::PointOutcome::converted);
        EXPECT_NEAR(p.point.x, row.gpsX, 1e-12);
        EXPECT_NEAR(p.point.y, 2.5, 1e-12);
    }
    // Across the antimeridian the answer comes back on the input's side.
    LoadedSet s(encodeSet(nestedMembers()));
    const dravin::AreaPoint p = dravin::setToGpsExact(s.set, 0.5, -179.5 + 0.09);
    EXPECT_EQ(p.outcome, dravin::PointOutcome::converted);
    EXPECT_NEAR(p.point.x, -179.5, 1e-12);
    EXPECT_NEAR(p.point.y, 0.5 - 0.10, 1e-12);
    EXPECT_EQ(dravin::setToGpsExact(s.set, 0.5, 10.0).outcome, dravin::PointOutcome::outside);
}

TEST(GridSet, a_single_grid_load_refuses_a_set_by_its_own_code)
{
    const std::string bytes = encodeSet(nestedMembers());
    dravin::OffsetGrid grid{};
    const dravin::LoadResult r = dravin::loadGridFromMemory(bytes.data(), bytes.size(), &grid);
    EXPECT_EQ(r.failure, DRAVIN_LOAD_GRID_SET);
    EXPECT_EQ(grid.positions, nullptr);
    // And a grid still loads as a grid through the call that takes both.
    const std::string single = fixture::encode(nestedMembers()[0].grid);
    dravin::GridSet set{};
    bool isSet = true;
    ASSERT_TRUE(dravin::succeeded(
        dravin::loadGridOrSetFromMemory(single.data(), single.size(), &grid, nullptr, &set, &isSet)));
    EXPECT_FALSE(isSet);
    EXPECT_EQ(set.count, 0);
    dravin::releaseGrid(&grid);
}

TEST(GridSet, damaged_sets_are_refused_before_their_members_are_read)
{
    const std::string good = encodeSet(nestedMembers());
    const std::size_t entry1 = dravin::kSetHeaderSize + dravin::kSetEntrySize;
    auto putInt = [](std::string *b, std::size_t at, std::uint32_t v) {
        dravin::writeUint32BE(reinterpret_cast<unsigned char *>(b->data()) + at, v);
    };
    auto putDouble = [](std::string *b, std::size_t at, double v) {
        dravin::writeFloat64BE(reinterpret_cast<unsigned char *>(b->data()) + at, v);
    };
    const struct {
        const char *fault;
        std::function<void(std::string *)> damage;
        DravinLoadFailure expected;
    } rows[] = {
        {"version 2", [&](std::string *b) { putInt(b, 8, 2); }, DRAVIN_LOAD_SET_DAMAGED},
        {"no members", [&](std::string *b) { putInt(b, 12, 0); }, DRAVIN_LOAD_SET_DAMAGED},
        {"more members than the file holds", [&](std::string *b) { putInt(b, 12, 60000); },
         DRAVIN_LOAD_SET_DAMAGED},
        {"a reserved byte", [](std::string *b) { (*b)[20] = 1; }, DRAVIN_LOAD_SET_DAMAGED},
        {"a parent listed after its child", [&](std::string *b) { putInt(b, entry1, 3); },
         DRAVIN_LOAD_SET_DAMAGED},
        {"a gap before a member", [&](std::string *b) { putInt(b, entry1 + 12, 0x7fffffff); },
         DRAVIN_LOAD_SET_DAMAGED},
        {"a member shorter than a header", [&](std::string *b) { putInt(b, entry1 + 20, 100); },
         DRAVIN_LOAD_SET_DAMAGED},
        {"a NaN extent", [&](std::string *b) { putDouble(b, entry1 + 24, NAN); }, DRAVIN_LOAD_SET_DAMAGED},
        {"an empty extent", [&](std::string *b) { putDouble(b, entry1 + 40, 0.5); }, DRAVIN_LOAD_SET_DAMAGED},
        {"a hold of a degree", [&](std::string *b) { putDouble(b, entry1 + 56, 1.0); }, DRAVIN_LOAD_SET_DAMAGED},
        {"no spacing", [&](std::string *b) { putDouble(b, entry1 + 72, 0.0); }, DRAVIN_LOAD_SET_DAMAGED},
        {"a name that runs on", [](std::string *b) { (*b)[entry1 + 95] = 'x'; }, DRAVIN_LOAD_SET_DAMAGED},
        {"the file cut inside the last member", [](std::string *b) { b->resize(b->size() - 30); },
         DRAVIN_LOAD_SET_DAMAGED},
        {"the file cut inside the directory", [](std::string *b) { b->resize(300); }, DRAVIN_LOAD_SET_DAMAGED},
        {"a member's frame short of its extent", [&](std::string *b) { putDouble(b, entry1 + 40, 3.0); },
         DRAVIN_LOAD_SET_DAMAGED},
        {"an extent that ends between nodes", [&](std::string *b) { putDouble(b, entry1 + 40, 1.9); },
         DRAVIN_LOAD_SET_DAMAGED},
        // A member's own fault is its own code: S of the first member zero.
        {"a member's header", [&](std::string *b) { putInt(b, dravin::setMembersStart(5), 0); },
         DRAVIN_LOAD_SUBDIVISIONS_NOT_POSITIVE},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fault);
        std::string bytes = good;
        row.damage(&bytes);
        LoadedSet s(bytes);
        EXPECT_EQ(s.result.failure, row.expected);
        EXPECT_EQ(s.set.count, 0);
        EXPECT_EQ(s.set.members, nullptr);
    }
}

}  // namespace
