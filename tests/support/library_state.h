// In-process helpers for tests that drive the library's one grid.
#ifndef DRAVIN_TESTS_LIBRARY_STATE_H
#define DRAVIN_TESTS_LIBRARY_STATE_H

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dravin.h"
#include "grid_fixture.h"
#include "process_load.h"
#include "reference_model.h"

namespace testing_state {

// Each test starts and ends with the empty grid of a freshly loaded library.
class EmptyGridTest : public ::testing::Test {
protected:
    void SetUp() override { dravin::releaseGrid(&dravin::gLoadedGrid); }
    void TearDown() override { dravin::releaseGrid(&dravin::gLoadedGrid); }
};

// Runs LoadFile and returns everything it wrote to the trace.
inline std::string tracedLoad(const char *path, int *result)
{
    ::testing::internal::CaptureStderr();
    *result = LoadFile(path);
    return ::testing::internal::GetCapturedStderr();
}

// Loads the grid file through LoadFile and builds the model from the same
// records, so that a test can compare the two.
inline reference::Grid loadWithModel(const fixture::Grid &file)
{
    const std::string path = fixture::writeTempFile("model.grid", fixture::encode(file));
    int result = -1;
    tracedLoad(path.c_str(), &result);
    EXPECT_EQ(result, 1);
    return reference::load(file);
}

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool sameBits(const GeoPoint &a, const GeoPoint &b)
{
    return sameBits(a.x, b.x) && sameBits(a.y, b.y);
}

}  // namespace testing_state

#endif
