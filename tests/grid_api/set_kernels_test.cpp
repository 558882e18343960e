// A grid set's array conversion with each kernel against the set's own
// point-by-point answers, bit for bit and status for status: random
// points and the edges and corners of every member (children, siblings,
// the member across the antimeridian), on sets where the finer cells
// answer, where they do not (a set around the globe), and where a tile
// holds many members, in no order and in their members' order.  The
// member the cells (and their lists) give is held to a plain scan of the
// rule.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch.h"
#include "dravin_grid.h"
#include "grid_loader.h"
#include "grid_set.h"
#include "set_conversions.h"
#include "set_fixture.h"

namespace {

using dravin::grid_api::Kernel;
using set_fixture::member;
using set_fixture::Member;

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct LoadedSet {
    dravin::GridSet set{};
    explicit LoadedSet(const std::string &bytes)
    {
        dravin::OffsetGrid grid{};
        bool isSet = false;
        const dravin::LoadResult r =
            dravin::loadGridOrSetFromMemory(bytes.data(), bytes.size(), &grid, nullptr, &set, &isSet);
        EXPECT_TRUE(dravin::succeeded(r) && isSet) << r.failure;
    }
    ~LoadedSet() { dravin::releaseGridSet(&set); }
};

// The nested fixture's members with offsets that vary cell by cell.
std::vector<Member> nested()
{
    return {member("PARENT", -1, 0, 0, 4, 4, 0.5, 0.01, 0.02, true),
            member("CHILD", 0, 1, 1, 2, 2, 0.25, 0.03, 0.04, true),
            member("GRAND", 1, 1.25, 1.25, 1.5, 1.5, 0.125, 0.05, 0.06, true),
            member("SIBLING", 0, 1.5, 1, 3, 2, 0.25, 0.07, 0.08, true),
            member("DATELINE", -1, 179, -1, 181, 1, 0.25, 0.09, 0.10, true)};
}

// A set whose box spans the globe, so that it has no finer cells.
std::vector<Member> aroundTheGlobe()
{
    std::vector<Member> m = nested();
    m.push_back(member("WEST", -1, -179.5, 2, -178.5, 3, 0.25, 0.11, 0.12, true));
    return m;
}

// A row of 100 small siblings in a parent: a tile of random points over
// it holds many members.
std::vector<Member> manySiblings()
{
    std::vector<Member> m = {member("PARENT", -1, 0, 0, 10, 1, 0.5, 0.01, 0.02, true)};
    for (int k = 0; k < 100; ++k) {
        const double west = 0.1 * k;
        // Appended, not summed: GCC 12 warns falsely of the sum at -O3.
        std::string name = "S";
        name += std::to_string(k);
        m.push_back(member(name.c_str(), 0, west, 0.25, west + 0.0625, 0.5, 0.0625,
                           0.001 * k, 0.002 * k, true));
    }
    return m;
}

// Random points over and around the members, then each member's edges
// and corners: on the edge, on its hold, and a little inside and outside
// each, with the other coordinate at the corners and at random along the
// edge.
void pointsFor(const dravin::GridSet &s, std::vector<double> *x, std::vector<double> *y)
{
    std::mt19937_64 rng(29);
    for (std::int32_t k = 0; k < s.count; ++k) {
        const dravin::SetEntry &e = s.members[k].entry;
        std::uniform_real_distribution<double> rx(e.west - 0.5, e.east + 0.5), ry(e.south - 0.5, e.north + 0.5);
        for (int i = 0; i < 3000; ++i) {
            x->push_back(rx(rng));
            y->push_back(ry(rng));
        }
        const auto near = [](double v, double hold) {
            const double inf = std::numeric_limits<double>::infinity();
            return std::vector<double>{v,
                                       std::nextafter(v, -inf),
                                       std::nextafter(v, inf),
                                       v - hold,
                                       v + hold,
                                       std::nextafter(v - hold, -inf),
                                       std::nextafter(v + hold, inf),
                                       v - hold * 0.5,
                                       v + hold * 0.5,
                                       v - hold * 2,
                                       v + hold * 2};
        };
        std::vector<double> xs = near(e.west, e.lonHold), ys = near(e.south, e.latHold);
        for (double v : near(e.east, e.lonHold))
            xs.push_back(v);
        for (double v : near(e.north, e.latHold))
            ys.push_back(v);
        std::uniform_real_distribution<double> alongX(e.west, e.east), alongY(e.south, e.north);
        for (double a : xs) {
            for (double b : ys) {
                x->push_back(a);
                y->push_back(b);
            }
            x->push_back(a);
            y->push_back(alongY(rng));
        }
        for (double b : ys) {
            x->push_back(alongX(rng));
            y->push_back(b);
        }
    }
    // The antimeridian member seen from the west, and points no member
    // holds or that are not numbers.
    for (int i = 0; i < 500; ++i) {
        std::uniform_real_distribution<double> west(-181.0, -178.0), lat(-1.5, 1.5);
        x->push_back(west(rng));
        y->push_back(lat(rng));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const auto &p : {std::pair{nan, 1.0}, {1.0, nan}, {inf, 1.0}, {-inf, 1.0}, {1.0, inf}, {-0.0, -0.0}}) {
        x->push_back(p.first);
        y->push_back(p.second);
    }
    // In no order, so that a block meets many members.
    std::vector<std::size_t> order(x->size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<double> sx, sy;
    for (std::size_t i : order) {
        sx.push_back((*x)[i]);
        sy.push_back((*y)[i]);
    }
    *x = sx;
    *y = sy;
}

signed char statusOf(const dravin::AreaPoint &p)
{
    return p.outcome == dravin::PointOutcome::converted ? DRAVIN_POINT_CONVERTED
           : p.outcome == dravin::PointOutcome::outside ? DRAVIN_POINT_OUTSIDE
                                                          : DRAVIN_POINT_NOT_CONVERGED;
}

// The rule by a scan of every member: the first top-level member whose
// extent, widened by its hold, takes the point (its longitude moved by
// 360 degrees to the member's side when beyond an edge), then the first
// of that member's children that does, and so on.
std::int32_t scannedMember(const dravin::GridSet &s, double x, double y)
{
    std::int32_t found = -1;
    for (std::int32_t k = 0; k < s.count; ++k) {
        const dravin::SetEntry &e = s.members[k].entry;
        if (e.parent != found || !(y + e.latHold >= e.south && y - e.latHold <= e.north))
            continue;
        const double at = x + e.lonHold < e.west ? x + 360.0 : x - e.lonHold > e.east ? x - 360.0 : x;
        if (at + e.lonHold >= e.west && at - e.lonHold <= e.east)
            found = k;
    }
    return found;
}

struct SetCase {
    const char *name;
    std::vector<Member> (*members)();
    bool fineCells;  // whether the set has the finer cells
};

const SetCase kSets[] = {
    {"nested", nested, true},
    {"around the globe", aroundTheGlobe, false},
    {"many siblings", manySiblings, true},
};

class SetKernels : public ::testing::TestWithParam<Kernel> {
protected:
    void SetUp() override
    {
        if (!dravin::grid_api::kernelAvailable(GetParam()))
            GTEST_SKIP() << "this processor cannot run the kernel";
    }
};

// The same points in the order of their members (then of x), so that
// tiles hold one member's points, as near points do.
void byMember(const dravin::GridSet &s, std::vector<double> *x, std::vector<double> *y)
{
    std::vector<std::size_t> order(x->size());
    std::vector<std::int32_t> member(x->size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        double shift;
        order[i] = i;
        member[i] = dravin::memberAt(s, (*x)[i], (*y)[i], &shift);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return member[a] != member[b] ? member[a] < member[b] : (*x)[a] < (*x)[b];
    });
    std::vector<double> sx, sy;
    for (std::size_t i : order) {
        sx.push_back((*x)[i]);
        sy.push_back((*y)[i]);
    }
    *x = sx;
    *y = sy;
}

TEST_P(SetKernels, every_point_has_the_bits_and_status_of_the_set_rule)
{
    for (const SetCase &c : kSets)
        for (const bool sorted : {false, true}) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(sorted ? "in members' order" : "in no order");
        LoadedSet loaded(set_fixture::encodeSet(c.members()));
        const dravin::GridSet &set = loaded.set;
        ASSERT_EQ(set.fine != nullptr, c.fineCells);
        std::vector<double> x, y;
        pointsFor(set, &x, &y);
        if (sorted)
            byMember(set, &x, &y);
        const std::size_t n = x.size();
        for (const int direction : {DRAVIN_TO_MAS, DRAVIN_TO_GPS}) {
            SCOPED_TRACE(direction == DRAVIN_TO_MAS ? "to Mas" : "to GPS");
            for (const bool nanOutside : {false, true}) {
                std::vector<double> ox(n), oy(n);
                std::vector<signed char> status(n, 99);
                const dravin::grid_api::SetCall call = {&set,
                                                        GetParam(),
                                                        direction,
                                                        nanOutside,
                                                        reinterpret_cast<const char *>(x.data()),
                                                        reinterpret_cast<const char *>(y.data()),
                                                        8,
                                                        8,
                                                        reinterpret_cast<char *>(ox.data()),
                                                        reinterpret_cast<char *>(oy.data()),
                                                        8,
                                                        8,
                                                        status.data(),
                                                        1};
                dravin::grid_api::convertOnSet(call, 0, n);
                std::size_t converted = 0, outside = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    dravin::AreaPoint want = direction == DRAVIN_TO_MAS ? dravin::setToMas(set, y[i], x[i])
                                                                        : dravin::setToGps(set, y[i], x[i]);
                    if (nanOutside && want.outcome == dravin::PointOutcome::outside)
                        want.point = GeoPoint{NAN, NAN};
                    ASSERT_TRUE(sameBits(ox[i], want.point.x) && sameBits(oy[i], want.point.y))
                        << i << ": " << x[i] << " " << y[i] << " gave " << ox[i] << " " << oy[i] << ", not "
                        << want.point.x << " " << want.point.y;
                    ASSERT_EQ(status[i], statusOf(want)) << i;
                    converted += status[i] == DRAVIN_POINT_CONVERTED;
                    outside += status[i] == DRAVIN_POINT_OUTSIDE;
                }
                EXPECT_GT(converted, n / 2);
                EXPECT_GT(outside, n / 20);
            }
        }
    }
}

// The lanes themselves answer most points of tiles of one member, and
// leave the points of other members, those moved by 360 degrees and those
// no member holds with the member memberAt gives them.
TEST_P(SetKernels, lanes_answer_a_tile_of_one_member_and_leave_the_rest)
{
    for (const SetCase &c : kSets) {
        SCOPED_TRACE(c.name);
        LoadedSet loaded(set_fixture::encodeSet(c.members()));
        const dravin::GridSet &set = loaded.set;
        std::vector<double> x, y;
        pointsFor(set, &x, &y);
        byMember(set, &x, &y);
        const std::size_t n = x.size();
        std::vector<double> ox(n, 99.0), oy(n, 99.0);
        std::vector<dravin::grid_api::SetPoint> left(n);
        const dravin::grid_api::PointArrays a = {reinterpret_cast<const char *>(x.data()), 8,
                                                 reinterpret_cast<const char *>(y.data()), 8,
                                                 reinterpret_cast<char *>(ox.data()),      8,
                                                 reinterpret_cast<char *>(oy.data()),      8};
        const std::size_t l = dravin::grid_api::convertSetPoints(set, dravin::grid_api::Direction::toMas, GetParam(),
                                                                 a, 0, n, left.data());
        std::vector<bool> isLeft(n, false);
        for (std::size_t i = 0; i < l; ++i) {
            const dravin::grid_api::SetPoint &p = left[i];
            ASSERT_LT(p.index, n);
            isLeft[p.index] = true;
            double shift = 0.0;
            ASSERT_EQ(p.member, dravin::memberAt(set, x[p.index], y[p.index], &shift)) << p.index;
            ASSERT_TRUE(sameBits(p.x, x[p.index]) && sameBits(p.y, y[p.index]) && sameBits(p.shift, shift));
            ASSERT_TRUE(ox[p.index] == 99.0 && oy[p.index] == 99.0) << "a point left was written";
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (isLeft[i])
                continue;
            const dravin::AreaPoint want = dravin::setToMas(set, y[i], x[i]);
            ASSERT_EQ(want.outcome, dravin::PointOutcome::converted) << i;
            ASSERT_TRUE(sameBits(ox[i], want.point.x) && sameBits(oy[i], want.point.y)) << i;
        }
        if (GetParam() == Kernel::scalar || GetParam() == Kernel::wasm) {
            EXPECT_EQ(l, n);
        } else {
            // Points no member holds are a fifth or so of these.
            EXPECT_LT(l, n / 2) << l << " of " << n;
        }
    }
}

TEST_P(SetKernels, strided_and_in_place_arrays_give_the_same_bits)
{
    LoadedSet loaded(set_fixture::encodeSet(nested()));
    const dravin::GridSet &set = loaded.set;
    std::vector<double> x, y;
    pointsFor(set, &x, &y);
    const std::size_t n = x.size();
    // x and y side by side, answered in place, statuses every other byte.
    std::vector<double> xy(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        xy[2 * i] = x[i];
        xy[2 * i + 1] = y[i];
    }
    std::vector<signed char> status(2 * n, 99);
    char *base = reinterpret_cast<char *>(xy.data());
    const dravin::grid_api::SetCall call = {&set, GetParam(), DRAVIN_TO_MAS, false, base, base + 8, 16, 16,
                                            base, base + 8,   16,         16,    status.data(), 2};
    dravin::grid_api::convertOnSet(call, 0, n);
    for (std::size_t i = 0; i < n; ++i) {
        const dravin::AreaPoint want = dravin::setToMas(set, y[i], x[i]);
        ASSERT_TRUE(sameBits(xy[2 * i], want.point.x) && sameBits(xy[2 * i + 1], want.point.y)) << i;
        ASSERT_EQ(status[2 * i], statusOf(want)) << i;
        ASSERT_EQ(status[2 * i + 1], 99) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EachInstructionSet, SetKernels,
                         ::testing::Values(Kernel::scalar, Kernel::avx2, Kernel::avx512, Kernel::wasm),
                         [](const ::testing::TestParamInfo<Kernel> &info) {
                             return std::string(dravin::grid_api::kernelName(info.param));
                         });

TEST(SetFinerCells, give_the_member_a_scan_of_the_rule_gives)
{
    for (const SetCase &c : kSets) {
        SCOPED_TRACE(c.name);
        LoadedSet loaded(set_fixture::encodeSet(c.members()));
        std::vector<double> x, y;
        pointsFor(loaded.set, &x, &y);
        std::size_t byCells = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            double shift = 0.0;
            ASSERT_EQ(dravin::memberAt(loaded.set, x[i], y[i], &shift), scannedMember(loaded.set, x[i], y[i]))
                << i << ": " << x[i] << " " << y[i];
            byCells += loaded.set.fine != nullptr && dravin::fineMember(loaded.set, x[i], y[i]) >= -1;
        }
        // Most points are answered by the cells, where there are cells.
        if (c.fineCells) {
            EXPECT_GT(byCells, x.size() / 4);
        }
    }
}

}  // namespace
