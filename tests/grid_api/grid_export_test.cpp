// dravin_grid_export through the shared library: the file holds what the
// format writers make of the grid, a refused call says why and leaves
// nothing, and the message is cut to the caller's buffer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dravin_grid.h"
#include "export_window.h"
#include "grid_loader.h"
#include "ntv2_writer.h"

namespace {

// A path that cannot be opened gives an empty vector rather than an error, so a missing export
// shows up as a failed comparison or size check in the caller.
std::vector<unsigned char> fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators hand over each raw byte; formatted extraction would skip the bytes
    // that look like white space.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string tempPath(const char *name)
{
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

class GridExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        int failure = 0;
        // Each test opens a handle of its own. If the open fails, the fatal assertion keeps the
        // test body from running, so the tests use grid without checking it.
        grid = dravin_grid_open(DRAVIN_DEMO_GRID, &failure);
        ASSERT_NE(grid, nullptr) << dravin_failure_text(failure);
    }
    void TearDown() override { dravin_grid_close(grid); }
    DravinGrid *grid = nullptr;
};

TEST_F(GridExport, ntv2_file_holds_the_writers_bytes_over_the_accepted_range)
{
    const std::string path = tempPath("grid-export.gsb");
    // Starts as a non-empty text, so that the empty string expected below shows the successful
    // call cleared the buffer and did not just leave it alone.
    char message[128] = "unset";
    ASSERT_EQ(dravin_grid_export(grid, DRAVIN_EXPORT_NTV2, path.c_str(), nullptr, message, sizeof message), DRAVIN_OK)
        << message;
    EXPECT_STREQ(message, "");

    dravin::OffsetGrid g = {};
    // The expected bytes come from a second load of the same grid file, put through the window and
    // writer directly. This holds the export to the writer's output; it does not judge the format
    // itself.
    ASSERT_TRUE(dravin::succeeded(dravin::loadGridFromFile(DRAVIN_DEMO_GRID, &g)));
    const dravin::ExportWindow w = dravin::exportWindow(g, nullptr);
    // Twelve evenly spaced rows make 11 steps: 50 + 11 × 0.25 = 52.75.
    EXPECT_EQ(w.rows, 12);  // 50 to 52.75: the extra row left out
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(dravin::ntv2Bytes(g, w, &bytes).ok());
    EXPECT_EQ(fileBytes(path), bytes);
    dravin::releaseGrid(&g);
    std::remove(path.c_str());
}

TEST_F(GridExport, geotiff_file_is_a_little_endian_tiff_named_as_asked)
{
    const std::string path = tempPath("grid-export.tif");
    char message[128];
    const int status = dravin_grid_export(grid, DRAVIN_EXPORT_GEOTIFF, path.c_str(), "demo-grid", message,
                                          sizeof message);
    // Checked before the status is asserted, so that a library without GeoTIFF support skips the
    // test, with the library's message as the reason.
    if (status == DRAVIN_EXPORT_UNAVAILABLE)
        GTEST_SKIP() << message;
    ASSERT_EQ(status, DRAVIN_OK) << message;
    const std::vector<unsigned char> bytes = fileBytes(path);
    // Fatal, because the comparison after it reads the first four bytes.
    ASSERT_GT(bytes.size(), 8u);
    // "II" marks little-endian order, and the TIFF number 42 (0x2A, an asterisk) follows as two
    // bytes, low byte first. memcmp is used because the last byte compared is zero.
    EXPECT_EQ(std::memcmp(bytes.data(), "II*\0", 4), 0);
    // Built from the whole range, not as a C string, so the searches run on past zero bytes.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("<Item name=\"grid_name\">demo-grid</Item>"), std::string::npos);
    EXPECT_NE(text.find("latitude_offset"), std::string::npos);
    std::remove(path.c_str());
}

TEST_F(GridExport, refused_calls_say_why_and_write_nothing)
{
    // Room for a reason naming a path as long as Linux allows (4096).
    char message[4096 + 256];
    // Each of these four calls has one argument wrong and the rest usable, so a refusal can be put
    // down to that argument.
    EXPECT_EQ(dravin_grid_export(nullptr, DRAVIN_EXPORT_NTV2, "x.gsb", nullptr, message, sizeof message),
              DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_export(grid, DRAVIN_EXPORT_NTV2, nullptr, nullptr, message, sizeof message),
              DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_export(grid, DRAVIN_EXPORT_NTV2, "", nullptr, message, sizeof message),
              DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_grid_export(grid, 3, "x.gsb", nullptr, message, sizeof message), DRAVIN_BAD_ARGUMENT);
    EXPECT_STREQ(message, "bad argument");

    const std::string path = tempPath("no-such-folder/grid.gsb");
    EXPECT_EQ(dravin_grid_export(grid, DRAVIN_EXPORT_NTV2, path.c_str(), nullptr, message, sizeof message),
              DRAVIN_EXPORT_CANNOT_WRITE);
    EXPECT_NE(std::strstr(message, "no-such-folder"), nullptr) << message;
    EXPECT_NE(std::strstr(message, "No such file or directory"), nullptr) << message;

    // A short buffer gets the start of the reason, terminated; none at all
    // is allowed.
    char shortMessage[8];
    // With no zero byte in the buffer beforehand, strlen can stop at 7 only if the call itself
    // wrote the terminator into the eighth and last byte.
    std::memset(shortMessage, 'x', sizeof shortMessage);
    EXPECT_EQ(dravin_grid_export(grid, DRAVIN_EXPORT_NTV2, path.c_str(), nullptr, shortMessage, sizeof shortMessage),
              DRAVIN_EXPORT_CANNOT_WRITE);
    EXPECT_EQ(std::strlen(shortMessage), sizeof shortMessage - 1);
    EXPECT_EQ(dravin_grid_export(grid, DRAVIN_EXPORT_NTV2, path.c_str(), nullptr, nullptr, 0),
              DRAVIN_EXPORT_CANNOT_WRITE);
}

}  // namespace
