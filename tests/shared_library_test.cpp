// The built shared library as a host uses it: opened by path, the three
// functions resolved by name, nothing done at load, conversions through them.
#include <cstring>
#include <string>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "dravin.h"
#include "grid_fixture.h"
#include "reference_model.h"
#include "trace_text.h"

namespace {

using LoadFn = int (*)(const char *);
using ConvertFn = GeoPoint (*)(double, double);

bool sameBits(const GeoPoint &a, double x, double y)
{
    return std::memcmp(&a.x, &x, 8) == 0 && std::memcmp(&a.y, &y, 8) == 0;
}

TEST(SharedLibrary, loads_by_path_resolves_three_names_and_converts)
{
    ::testing::internal::CaptureStderr();
    void *lib = ::dlopen(DRAVIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    const std::string atLoad = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(lib, nullptr) << ::dlerror();
    EXPECT_EQ(atLoad, "");  // opening the library runs none of its code

    const auto load = reinterpret_cast<LoadFn>(::dlsym(lib, "LoadFile"));
    const auto mas = reinterpret_cast<ConvertFn>(::dlsym(lib, "getMas"));
    const auto gps = reinterpret_cast<ConvertFn>(::dlsym(lib, "getGPS"));
    ASSERT_NE(load, nullptr);
    ASSERT_NE(mas, nullptr);
    ASSERT_NE(gps, nullptr);
    EXPECT_EQ(::dlsym(lib, "interpolateOffset"), nullptr);  // internals stay hidden

    // No grid yet: every point comes back as it went in.
    EXPECT_TRUE(sameBits(mas(51.0, 11.0), 11.0, 51.0));

    const fixture::Grid file = fixture::makeGrid(4, 10, 12, 50, 52, true);
    const std::string path = fixture::writeTempFile("dlopen.grid", fixture::encode(file));
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(load(path.c_str()), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              path + trace_text::kOpen + trace_text::kMalloc + trace_text::kClose);

    const reference::Grid m = reference::load(file);
    for (double y = 49.9; y < 52.1; y += 0.0713)
        for (double x = 9.9; x < 12.1; x += 0.0677) {
            const reference::Point a = reference::mas(m, y, x), b = reference::gps(m, y, x);
            ASSERT_TRUE(sameBits(mas(y, x), a.x, a.y)) << x << "," << y;
            ASSERT_TRUE(sameBits(gps(y, x), b.x, b.y)) << x << "," << y;
        }

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load((path + ".missing").c_str()), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sameBits(mas(51.0, 11.0), 11.0, 51.0));  // the grid stayed

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(::dlclose(lib), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // nor at unload
}

}  // namespace
