// Peak memory of an import against the grid it makes: the records are made
// as the loader reads them and go to the file as they come, so that an
// import holds the loaded grid (24 bytes a record), the source's nodes and
// a few rows, and never a second copy of the grid: at most 1.5 times the
// grid's in-memory size, from a file and from bytes.  On BETA2007 where
// proj-data is installed, on a source of 160 000 nodes made here, and on
// DRAVIN_IMPORT_MEMORY_SOURCE when set (e.g. the largest source at hand).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dravin_import.h"
#include "heap_peak.h"
#include "ntv2_fixture.h"

namespace {

std::string temporaryPath(const char *name)
{
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

// Imports path to a temporary grid and checks the heap's peak against
// the grid's in-memory size.
void measure(const std::string &path)
{
    SCOPED_TRACE(path);
    if (!heap_peak::measured())
        GTEST_SKIP() << "this build does not count the heap";
    const std::string out = temporaryPath("import-memory.grid");
    DravinImportReport report;
    char message[512];
    heap_peak::reset();
    ASSERT_EQ(dravin_import_file(path.c_str(), out.c_str(), nullptr, &report, message, sizeof message),
              DRAVIN_IMPORT_OK)
        << message;
    const double peak = static_cast<double>(heap_peak::peakSinceReset());
    const double grid = static_cast<double>(report.record_count) * 24.0;
    std::printf("%s: %lld source bytes, %lld nodes; %lld records%s, %.1f MB in memory; peak heap %.1f MB, %.3f "
                "times the grid\n",
                path.c_str(), report.source_bytes, report.source_nodes, report.record_count,
                report.set_members > 0 ? " (a grid set)" : "", grid / 1048576.0, peak / 1048576.0, peak / grid);
    EXPECT_GE(peak, grid);  // the loaded grid is counted
    EXPECT_LE(peak, 1.5 * grid);
    std::remove(out.c_str());

    // From bytes to bytes: the loaded grid and the bytes handed back are
    // never held at once.
    std::ifstream in(path, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    void *bytes = nullptr;
    std::size_t size = 0;
    heap_peak::reset();
    ASSERT_EQ(dravin_import_memory(source.data(), source.size(), nullptr, &bytes, &size, &report, message,
                                   sizeof message),
              DRAVIN_IMPORT_OK)
        << message;
    const double memoryPeak = static_cast<double>(heap_peak::peakSinceReset());
    dravin_import_free(bytes);
    std::printf("  from bytes to bytes: peak heap %.1f MB, %.3f times the grid\n", memoryPeak / 1048576.0,
                memoryPeak / grid);
    EXPECT_GE(memoryPeak, grid);
    EXPECT_LE(memoryPeak, 1.5 * grid);
}

TEST(ImportMemory, peak_is_within_one_and_a_half_times_the_grid)
{
    // 400 x 400 nodes of 1/40 degree: a 2.6 MB source and a grid about 19
    // times its nodes.
    const ntv2_fixture::Subgrid s = ntv2_fixture::subgridFrom(
        "M", "NONE", 5.0, 45.0, 0.025, 0.025, 400, 400, [](double x, double y) { return 0.5 + 0.01 * x * y; },
        [](double x, double) { return 1.0 - 0.02 * x; });
    const std::string source = temporaryPath("import-memory.gsb");
    std::ofstream(source, std::ios::binary) << ntv2_fixture::encode({s}, false);
    measure(source);
    std::remove(source.c_str());

    // A national grid of nested subgrids, imported as a grid set.
    const std::string national = temporaryPath("import-memory-national.gsb");
    std::ofstream(national, std::ios::binary) << ntv2_fixture::encode(ntv2_fixture::nationalFixture(), false);
    measure(national);
    std::remove(national.c_str());

    if (std::ifstream("/usr/share/proj/BETA2007.gsb").good())
        measure("/usr/share/proj/BETA2007.gsb");
    if (const char *other = std::getenv("DRAVIN_IMPORT_MEMORY_SOURCE"))
        measure(other);
}

}  // namespace
