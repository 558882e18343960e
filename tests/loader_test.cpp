// Loading grid files: the trace text, what the loaded grid holds, and what
// leaves it unchanged.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "grid_loader.h"
#include "library_state.h"
#include "process_grid.h"
#include "reference_model.h"
#include "trace_text.h"

namespace {

using dravin::gLoadedGrid;
using testing_state::sameBits;
using testing_state::tracedLoad;

// The tests rely on the base fixture to start each of them with no grid loaded. The first-load
// test would otherwise find kFree in its trace.
class Loader : public testing_state::EmptyGridTest {};

using trace_text::kClose;
using trace_text::kFree;
using trace_text::kMalloc;
using trace_text::kOpen;

// The loaded grid holds exactly what a plain reading of the records gives.
void expectLoadedAsModel(const fixture::Grid &file)
{
    // The model is built from the same in-memory records that were encoded, so a mistake in
    // reading the bytes shows up as a difference between the two.
    const reference::Grid m = reference::load(file);
    const dravin::OffsetGrid &g = gLoadedGrid;
    // These two use ASSERT because both counts bound the loops below, which index the loaded
    // arrays and the model's together. A failed ASSERT leaves only this helper; the test that
    // called it carries on.
    ASSERT_EQ(g.subdivisions, m.s);
    ASSERT_EQ(g.recordCount, m.n);
    EXPECT_EQ(g.xMin, m.xMin);
    EXPECT_EQ(g.xMax, m.xMax);
    EXPECT_EQ(g.yMin, m.yMin);
    EXPECT_EQ(g.yMax, m.yMax);
    EXPECT_EQ(g.rowStride, m.rowStride);
    for (int i = 0; i < m.s; ++i)
        EXPECT_EQ(g.subdivisionStarts[i], m.starts[i]) << "start " << i;
    for (std::int64_t i = 0; i < m.n; ++i) {
        // Stops at the first differing record, so one misread column doesn't print a failure for
        // every record. The coordinates are rewrapped because sameBits takes GeoPoint values.
        ASSERT_TRUE(sameBits(GeoPoint{g.positions[i].x, g.positions[i].y}, GeoPoint{m.positions[i].x, m.positions[i].y}))
            << i;
        ASSERT_TRUE(sameBits(g.offsets[i], GeoPoint{m.offsets[i].x, m.offsets[i].y})) << i;
    }
}

TEST_F(Loader, first_load_traces_path_open_alloc_close_and_no_free)
{
    // The arguments of makeGrid are the subdivisions per degree, xMin, xMax, yMin, yMax and the
    // extra-row flag.
    const std::string path = fixture::writeTempFile("first.grid", fixture::encode(fixture::makeGrid(4, 0, 2, 0, 2, true)));
    // Starts at a value that is neither success (1) nor refusal (0), so a result that was never
    // stored can't pass for either.
    int result = -1;
    const std::string trace = tracedLoad(path.c_str(), &result);
    EXPECT_EQ(result, 1);
    // The whole text is compared, so an extra, missing or reordered step fails as well as a wrong
    // one.
    EXPECT_EQ(trace, path + kOpen + kMalloc + kClose);
}

TEST_F(Loader, second_load_traces_free_and_replaces_the_grid)
{
    // The two grids share no area: a covers x 10..12, y 40..42 and b covers x -3..-1, y -2..0. A
    // point inside a therefore shows which grid is in use. Their subdivisions differ too, so stale
    // sizes would be noticed.
    const fixture::Grid a = fixture::makeGrid(1, 10, 12, 40, 42, true);
    const fixture::Grid b = fixture::makeGrid(4, -3, -1, -2, 0, false);
    const std::string pathA = fixture::writeTempFile("a.grid", fixture::encode(a));
    const std::string pathB = fixture::writeTempFile("b.grid", fixture::encode(b));
    int result = -1;
    tracedLoad(pathA.c_str(), &result);
    ASSERT_EQ(result, 1);
    // getMas takes y first but returns x first, so this is x = 10.5, y = 40.5. The check that it
    // moved gives the last line of the test its meaning: a point that never moved would come back
    // unchanged there as well.
    const GeoPoint onA = getMas(40.5, 10.5);
    ASSERT_NE(onA.x, 10.5);

    const std::string trace = tracedLoad(pathB.c_str(), &result);
    EXPECT_EQ(result, 1);
    // The old grid is released after the path is traced and before the new file is opened.
    EXPECT_EQ(trace, pathB + kFree + kOpen + kMalloc + kClose);
    expectLoadedAsModel(b);
    // The first grid's area is now outside.
    EXPECT_TRUE(sameBits(getMas(40.5, 10.5), GeoPoint{10.5, 40.5}));
}

TEST_F(Loader, from_memory_holds_the_same_grid_without_a_trace)
{
    const fixture::Grid a = fixture::makeGrid(4, 10, 12, 40, 42, true);
    const fixture::Grid b = fixture::makeGrid(3, -2, 1, 5, 7, false);
    int result = -1;
    // Loads another grid first, so the load from memory has something to replace and can't pass by
    // leaving the old contents in place.
    tracedLoad(fixture::writeTempFile("a.grid", fixture::encode(a)).c_str(), &result);
    ASSERT_EQ(result, 1);
    const std::string bytes = fixture::encode(b) + "trailing bytes";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(testing_state::loadFromMemory(bytes.data(), bytes.size()), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing_state::lastFailure(), DRAVIN_LOAD_OK);
    expectLoadedAsModel(b);

    // Null and short buffers are refused and keep the grid.
    EXPECT_EQ(testing_state::loadFromMemory(nullptr, 128), 0);
    // One byte less than the 128-byte header, so the refusal is for the header itself and not for
    // missing records. The comparison that follows covers this call and the null one before it.
    EXPECT_EQ(testing_state::loadFromMemory(bytes.data(), 127), 0);
    EXPECT_EQ(testing_state::lastFailure(), DRAVIN_LOAD_HEADER_TRUNCATED);
    expectLoadedAsModel(b);
}

TEST_F(Loader, holds_the_records_as_read_for_each_layout)
{
    struct Case {
        std::int32_t s, xMin, xMax, yMin, yMax;
        bool extraRow;
    } cases[] = {
        {1, 0, 2, 0, 2, false}, {3, 18, 21, 19, 21, true}, {4, 0, 2, 0, 2, true},
        {10, 5, 6, 7, 8, true}, {4, -3, 1, -2, 1, true}, {2, 100, 103, 60, 61, false},
    };
    // Each pass after the first also replaces the grid of the pass before, so leftovers from a
    // layout of another size would show in the comparison.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "S=" << c.s << " x " << c.xMin << ".." << c.xMax
                                          << " y " << c.yMin << ".." << c.yMax);
        const fixture::Grid file = fixture::makeGrid(c.s, c.xMin, c.xMax, c.yMin, c.yMax, c.extraRow);
        const std::string path = fixture::writeTempFile("layout.grid", fixture::encode(file));
        int result = -1;
        tracedLoad(path.c_str(), &result);
        ASSERT_EQ(result, 1);
        expectLoadedAsModel(file);
    }
}

TEST_F(Loader, subdivision_starts_are_the_first_xs_inside_their_degree)
{
    // Each case lists S values in firstXs, one for each start. Grid units are millionths of a
    // degree: x = -1.75 lies in the degree whose floor is -2, so its start is 0.25 degrees, or
    // 250000.
    struct Case {
        const char *name;
        std::int32_t s, xMin;
        std::vector<float> firstXs;      // degrees, as the file stores them
        std::vector<float> starts;       // grid units
    } cases[] = {
        {"S=1 on a whole degree", 1, 3, {3.0f}, {0.0f}},
        {"S=1 a quarter in", 1, 3, {3.25f}, {250000.0f}},
        {"S=4 even", 4, 0, {0.0f, 0.25f, 0.5f, 0.75f}, {0, 250000, 500000, 750000}},
        // float32(116.4) * 1e6 rounds to 116.4e6 exactly, 0.4e6 inside the degree.
        {"float32 116.4", 2, 116, {116.0f, 116.4f}, {0, 400000}},
        // Left of zero the start is still measured up from the degree's floor.
        {"negative x", 4, -2, {-2.0f, -1.75f, -1.5f, -1.25f}, {0, 250000, 500000, 750000}},
        {"negative, not on a degree", 1, -1, {-0.3f}, {static_cast<float>(1000000 - 300000)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture::Grid file = fixture::makeGrid(c.s, c.xMin, c.xMin + 1, 0, 1, true);
        // Only the first S records are changed, the part of the first row that lies in the first
        // degree. The records after them keep the x that makeGrid gave.
        for (std::size_t i = 0; i < c.firstXs.size(); ++i)
            file.records[i].x = c.firstXs[i];
        const std::string path = fixture::writeTempFile("starts.grid", fixture::encode(file));
        int result = -1;
        tracedLoad(path.c_str(), &result);
        ASSERT_EQ(result, 1);
        for (std::size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_EQ(gLoadedGrid.subdivisionStarts[i], c.starts[i]) << "start " << i;
    }
}

TEST_F(Loader, header_filler_trailing_bytes_and_spare_records_change_nothing)
{
    const fixture::Grid file = fixture::makeGrid(3, 18, 20, 19, 21, true);
    const std::string plain = fixture::encode(file);
    const std::string path = fixture::writeTempFile("plain.grid", plain);
    int result = -1;
    tracedLoad(path.c_str(), &result);
    ASSERT_EQ(result, 1);
    std::vector<GeoPoint> expected;
    // The steps don't divide the third-of-a-degree cells evenly, so the samples fall at varied
    // places within them and draw on many different weights.
    for (double y = 19.0; y < 21.0; y += 0.0913)
        for (double x = 18.0; x < 20.0; x += 0.0871)
            expected.push_back(getMas(y, x));

    fixture::Grid spare = file;  // a record the header doesn't count
    spare.records.push_back(file.records.back());
    // The long tail is no whole number of records: 100000 bytes hold 4166 records of 24 bytes with
    // 16 left over. The spare record, in contrast, is a well-formed one that must still go unused.
    const std::string variants[] = {
        fixture::encode(file, 0xff),
        fixture::encode(file, 0x7f),
        plain + std::string(1, '\x01'),
        plain + std::string(100000, '\xff'),
        fixture::encode(spare),
    };
    for (const std::string &bytes : variants) {
        const std::string p = fixture::writeTempFile("variant.grid", bytes);
        tracedLoad(p.c_str(), &result);
        ASSERT_EQ(result, 1);
        std::size_t k = 0;
        // Must run over y and x exactly as the loops that filled expected, because k pairs the
        // results by order alone.
        for (double y = 19.0; y < 21.0; y += 0.0913)
            for (double x = 18.0; x < 20.0; x += 0.0871)
                ASSERT_TRUE(sameBits(getMas(y, x), expected[k++])) << x << " " << y;
    }
}

TEST_F(Loader, row_stride_follows_the_x_bounds_not_the_record_count)
{
    for (bool extraRow : {false, true}) {
        fixture::Grid file = fixture::makeGrid(4, 7, 10, 2, 3, extraRow);
        file.header.recordCount = static_cast<std::int64_t>(file.records.size());
        const std::string path = fixture::writeTempFile("stride.grid", fixture::encode(file));
        int result = -1;
        tracedLoad(path.c_str(), &result);
        ASSERT_EQ(result, 1);
        // Three degrees of x at four samples each, (10 - 7) * 4 = 12, with or without the extra
        // row.
        EXPECT_EQ(gLoadedGrid.rowStride, 12);
    }
}

// An offset so large that the weighted sum of a cell overflows is refused,
// with its record named; one just within the limit loads and converts to
// finite values.
TEST_F(Loader, refuses_offsets_whose_weighted_sum_would_overflow)
{
    // The cases bracket the limit without pinning it: 1e289 loads with either sign, while -1e291
    // and 1e300 are refused.
    struct Case {
        double offsetDegrees;
        bool loads;
    } cases[] = {{1e289, true}, {-1e289, true}, {1e300, false}, {-1e291, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offsetDegrees);
        fixture::Grid file = fixture::makeGrid(4, 0, 2, 0, 2, true);
        // The file stores the shifted coordinate, not the offset, so the offset is added to y. A
        // row holds 2 * 4 = 8 records, which puts record 9 in the second row and second column.
        file.records[9].shiftedY = file.records[9].y + c.offsetDegrees;
        const std::string bytes = fixture::encode(file);
        EXPECT_EQ(testing_state::loadFromMemory(bytes.data(), bytes.size()), c.loads ? 1 : 0);
        if (!c.loads) {
            EXPECT_EQ(testing_state::lastFailure(), DRAVIN_LOAD_OFFSET_TOO_LARGE);
            EXPECT_EQ(testing_state::lastFailureText(), "record 9: offset too large to interpolate");
            // A refused load keeps the grid of the case before, so converting points here would
            // test the wrong grid.
            continue;
        }
        // Record 9 is x = 0.25, y = 0.25: each cell around it.
        for (double y : {0.1, 0.4})
            for (double x : {0.1, 0.4}) {
                const GeoPoint p = getMas(y, x);
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << x << " " << y;
                // A point returned unchanged would also be finite, so this makes sure that an
                // offset was really applied.
                EXPECT_NE(p.y, y) << x << " " << y;
            }
    }
}

}  // namespace
