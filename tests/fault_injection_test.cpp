// Loads that fail part-way: the k-th grid allocation of a load fails, or the
// k-th read of its bytes does, for every k until the load succeeds.  Each
// failure must return 0, say why, and leave the grid loaded before answering
// as before; nothing may leak (the suite runs under LeakSanitizer and
// valgrind).  Linked with an allocator that fails on demand.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dravin_grid.h"
#include "failing_allocation.h"
#include "grid_fixture.h"
#include "grid_loader.h"
#include "grid_source.h"
#include "library_state.h"
#include "process_grid.h"
#include "reference_model.h"
#include "trace_text.h"

namespace {

using testing_state::sameBits;

std::vector<GeoPoint> answers()
{
    std::vector<GeoPoint> out;
    for (double y = -0.5; y < 12.5; y += 0.37)
        for (double x = -0.5; x < 12.5; x += 0.41) {
            out.push_back(getMas(y, x));
            out.push_back(getGPS(y, x));
        }
    return out;
}

bool sameAnswers(const std::vector<GeoPoint> &a, const std::vector<GeoPoint> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i]))
            return false;
    return true;
}

// The answers the model of a grid file gives at the same points.
std::vector<GeoPoint> modelAnswers(const fixture::Grid &file)
{
    const reference::Grid m = reference::load(file);
    std::vector<GeoPoint> out;
    for (double y = -0.5; y < 12.5; y += 0.37)
        for (double x = -0.5; x < 12.5; x += 0.41) {
            const reference::Point mas = reference::mas(m, y, x), gps = reference::gps(m, y, x);
            out.push_back({mas.x, mas.y});
            out.push_back({gps.x, gps.y});
        }
    return out;
}

class FaultInjection : public testing_state::EmptyGridTest {
protected:
    void SetUp() override
    {
        EmptyGridTest::SetUp();
        failing_allocation::failAt(0);
        // The grid every failed load must leave in place, and the one that
        // the loads try to put there: 2353 records, three blocks of reads.
        previous_ = fixture::makeGrid(3, 1, 4, 2, 5, true);
        next_ = fixture::makeGrid(4, 0, 12, 0, 12, true);
        nextBytes_ = fixture::encode(next_);
        const std::string bytes = fixture::encode(previous_);
        ASSERT_EQ(testing_state::loadFromMemory(bytes.data(), bytes.size()), 1);
        before_ = answers();
        ASSERT_TRUE(sameAnswers(before_, modelAnswers(previous_)));
        positions_ = dravin::gLoadedGrid.positions;
    }

    void TearDown() override
    {
        failing_allocation::failAt(0);
        EmptyGridTest::TearDown();
    }

    void expectPreviousGridKept(DravinLoadFailure failure)
    {
        if (failure != DRAVIN_LOAD_OK) {
            EXPECT_EQ(testing_state::lastFailure(), failure);
        }
        EXPECT_EQ(dravin::gLoadedGrid.positions, positions_);
        EXPECT_TRUE(sameAnswers(answers(), before_));
    }

    void expectNextGridLoaded() { EXPECT_TRUE(sameAnswers(answers(), modelAnswers(next_))); }

    fixture::Grid previous_, next_;
    std::string nextBytes_;
    std::vector<GeoPoint> before_;
    const dravin::StoredPosition *positions_ = nullptr;
};

TEST_F(FaultInjection, every_failing_allocation_refuses_the_load_and_keeps_the_grid)
{
    const std::string path = fixture::writeTempFile("next.grid", nextBytes_);
    for (bool persistent : {false, true})
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (persistent ? "every allocation from k on fails" : "allocation k fails")
                                              << (fromFile ? ", LoadFile" : ", from memory"));
            int k = 1;
            for (;; ++k) {
                SCOPED_TRACE(::testing::Message() << "k = " << k);
                failing_allocation::failAt(k, persistent);
                int result = -1;
                std::string trace;
                if (fromFile)
                    trace = testing_state::tracedLoad(path.c_str(), &result);
                else
                    result = testing_state::loadFromMemory(nextBytes_.data(), nextBytes_.size());
                if (result == 1) {
                    // Succeeds once k is past the load's last allocation.
                    EXPECT_EQ(failing_allocation::made(), k - 1);
                    break;
                }
                ASSERT_EQ(result, 0);
                ASSERT_LE(k, failing_allocation::made());
                if (fromFile) {
                    EXPECT_EQ(trace, path + trace_text::kFree + trace_text::kOpen + trace_text::kMalloc +
                                         trace_text::failure("out of memory"));
                }
                // LoadFile's failure shows in its trace, above.
                expectPreviousGridKept(fromFile ? DRAVIN_LOAD_OK : DRAVIN_LOAD_OUT_OF_MEMORY);
                ASSERT_LT(k, 100) << "the load never succeeded";
            }
            EXPECT_GE(k, 4) << "the three grid arrays are each allocated";
            expectNextGridLoaded();

            // Back to the previous grid for the next round.
            failing_allocation::failAt(0);
            const std::string bytes = fixture::encode(previous_);
            ASSERT_EQ(testing_state::loadFromMemory(bytes.data(), bytes.size()), 1);
            positions_ = dravin::gLoadedGrid.positions;
        }
}

// A source over a buffer whose read number failAt (from 1) comes back short
// by `missing` bytes (all of them at most), as from a failing device or a
// file that shrinks under the reader.
struct FailingReads {
    const std::string *bytes;
    std::size_t at = 0;
    int reads = 0;
    int failAt = 0;
    std::size_t missing = 0;

    static std::size_t read(void *context, unsigned char *buffer, std::size_t n)
    {
        FailingReads *self = static_cast<FailingReads *>(context);
        ++self->reads;
        std::size_t give = std::min(n, self->bytes->size() - self->at);
        if (self->reads == self->failAt)
            give -= std::min(give, self->missing);
        std::memcpy(buffer, self->bytes->data() + self->at, give);
        self->at += give;
        return give;
    }
};

TEST_F(FaultInjection, every_failing_read_refuses_the_load_and_keeps_the_grid)
{
    for (std::size_t missing : {SIZE_MAX, std::size_t{1}, std::size_t{24}, std::size_t{100}}) {
        int k = 1;
        for (;; ++k) {
            SCOPED_TRACE(::testing::Message() << "read " << k << " short by " << missing << " bytes");
            FailingReads reads;
            reads.bytes = &nextBytes_;
            reads.failAt = k;
            reads.missing = missing;
            const dravin::GridSource source = {FailingReads::read, &reads,
                                               static_cast<std::int64_t>(nextBytes_.size())};
            const int result = testing_state::loadFromSource(source);
            if (result == 1) {
                EXPECT_EQ(reads.reads, k - 1);
                break;
            }
            ASSERT_EQ(result, 0);
            expectPreviousGridKept(k == 1 ? DRAVIN_LOAD_HEADER_TRUNCATED : DRAVIN_LOAD_READ_ERROR);
            ASSERT_LT(k, 100) << "the load never succeeded";
        }
        EXPECT_GE(k, 4) << "the header and three blocks of records are read";
        expectNextGridLoaded();

        const std::string bytes = fixture::encode(previous_);
        ASSERT_EQ(testing_state::loadFromMemory(bytes.data(), bytes.size()), 1);
        positions_ = dravin::gLoadedGrid.positions;
    }
}

// Opening a grid object from bytes while allocation k fails, the handle's
// own included: no handle and the out-of-memory code each time, until k is
// past the last allocation; then the grid answers as its model does.
TEST_F(FaultInjection, every_failing_allocation_of_a_grid_object_gives_no_handle)
{
    const reference::Grid model = reference::load(next_);
    const double x[] = {0.5, 3.25, 11.9, 20.0}, y[] = {0.5, 7.75, 11.9, 1.0};
    for (bool persistent : {false, true}) {
        int k = 1;
        for (;; ++k) {
            SCOPED_TRACE(::testing::Message() << "k = " << k << (persistent ? ", and every one after" : ""));
            failing_allocation::failAt(k, persistent);
            int failure = -1;
            DravinGrid *grid = dravin_grid_open_memory(nextBytes_.data(), nextBytes_.size(), &failure);
            if (grid != nullptr) {
                EXPECT_EQ(failure, DRAVIN_LOAD_OK);
                EXPECT_EQ(failing_allocation::made(), k - 1);
                double mx[4], my[4];
                ASSERT_EQ(dravin_grid_to_mas(grid, 4, x, 8, y, 8, mx, 8, my, 8, 1), DRAVIN_OK);
                for (int i = 0; i < 4; ++i) {
                    const reference::Point want = reference::mas(model, y[i], x[i]);
                    EXPECT_TRUE(sameBits(mx[i], want.x) && sameBits(my[i], want.y)) << "point " << i;
                }
                dravin_grid_close(grid);
                break;
            }
            EXPECT_EQ(failure, DRAVIN_LOAD_OUT_OF_MEMORY);
            ASSERT_LE(k, failing_allocation::made());
            ASSERT_LT(k, 100) << "the open never succeeded";
        }
        EXPECT_GE(k, 5) << "the handle and the three grid arrays are each allocated";
    }
    expectPreviousGridKept(DRAVIN_LOAD_OK);
}

}  // namespace
