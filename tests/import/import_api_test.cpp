// The importer's one call (dravin_import.h): a source in memory or in a
// file to a grid in memory or in a file, the same bytes either way; every
// refusal a code and a reason, and nothing left behind.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dravin_import.h"
#include "grid_import.h"
#include "import_guard.h"
#include "ntv2_fixture.h"
#include "outcome_assert.h"

namespace {

namespace imp = dravin::import;

std::string nestedBytes()
{
    return ntv2_fixture::encode(ntv2_fixture::nestedFixture(), false);
}

// The names are fixed, so a file left by an earlier run may still be there and is written over or
// removed by the tests.
std::string temporaryPath(const char *name)
{
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on return. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error; callers that need the file
// must check for that.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one source through three routes: the call on memory, the importer's own steps, and the call
// on files. The first result is the reference for the other two.
TEST(ImportCall, memory_and_file_give_the_bytes_of_the_importer)
{
    const std::string source = nestedBytes();
    void *grid = nullptr;
    std::size_t size = 0;
    DravinImportReport report;
    char message[256];
    // Null options mean the defaults, which is why the steps below use a default ImportOptions.
    ASSERT_EQ(dravin_import_memory(source.data(), source.size(), nullptr, &grid, &size, &report, message,
                                   sizeof message),
              DRAVIN_IMPORT_OK)
        << message;
    // Copied because the buffer belongs to the caller only until dravin_import_free.
    const std::string fromMemory(static_cast<const char *>(grid), size);
    dravin_import_free(grid);

    // The grid the importer's steps make, one after the other.
    imp::SourceGrid g;
    ASSERT_TRUE(succeeded(imp::readSource(reinterpret_cast<const unsigned char *>(source.data()), source.size(), &g)));
    imp::ImportPlan plan;
    // The plan is made from the grid just read, and the bytes below need both, so the order of the
    // three steps is fixed.
    ASSERT_TRUE(succeeded(imp::planSource(g, imp::ImportOptions(), &plan)));
    const std::vector<unsigned char> bytes = imp::gridFileBytes(g, imp::ImportOptions(), plan);
    EXPECT_EQ(fromMemory, std::string(bytes.begin(), bytes.end()));

    EXPECT_STREQ(report.format, "NTv2");
    EXPECT_EQ(report.subgrids, 2);
    EXPECT_EQ(report.subdivisions, 8);
    EXPECT_EQ(report.exact_lattice, 1);
    EXPECT_EQ(report.record_count, plan.recordCount);
    EXPECT_EQ(report.grid_bytes, static_cast<long long>(size));
    EXPECT_EQ(report.source_bytes, static_cast<long long>(source.size()));
    EXPECT_LT(report.max_error_metres, 0.001);
    EXPECT_GT(report.points_compared, 50);

    const std::string in = temporaryPath("import-call.gsb"), out = temporaryPath("import-call.grid");
    writeFile(in, source);
    // Without this, the output of an earlier run could pass for the output of this call.
    std::remove(out.c_str());
    ASSERT_EQ(dravin_import_file(in.c_str(), out.c_str(), nullptr, &report, message, sizeof message),
              DRAVIN_IMPORT_OK)
        << message;
    EXPECT_EQ(readFile(out), fromMemory);
}

// Each refusal is checked for its code, for its reason and for leaving the output as it was, first
// with files and then in memory.
TEST(ImportCall, refusals_name_their_reason_and_leave_nothing)
{
    const std::string in = temporaryPath("import-refused.gsb"), out = temporaryPath("import-refused.grid");
    writeFile(in, nestedBytes());
    DravinImportOptions resampled;
    // The defaults are filled in first and one field is then changed, so that the refusal can only
    // come from that field.
    dravin_import_default_options(&resampled);
    resampled.subdivisions = 3;  // between the nodes: metres off
    DravinImportOptions fewRecords;
    dravin_import_default_options(&fewRecords);
    fewRecords.max_records = 200;  // S = 1 fits, its taper margin of four degrees too
    DravinImportOptions badFill;
    dravin_import_default_options(&badFill);
    badFill.fill = 7;
    const std::string notGrid = temporaryPath("import-not-a-grid.txt");
    writeFile(notGrid, "not a grid at all");

    struct Case {
        const char *name;
        std::string source;
        const DravinImportOptions *options;
        int status;
        const char *reason;
    } cases[] = {
        {"resampled beyond 1 mm", in, &resampled, DRAVIN_IMPORT_NOT_FAITHFUL, "more than the 1 mm allowed"},
        {"past the record limit", in, &fewRecords, DRAVIN_IMPORT_TOO_LARGE, "the largest S that fits is"},
        {"neither format", notGrid, nullptr, DRAVIN_IMPORT_UNKNOWN_FORMAT, "neither NTv2, GeoTIFF nor NADCON"},
        {"missing source", temporaryPath("no-such-source.gsb"), nullptr, DRAVIN_IMPORT_CANNOT_READ,
         "No such file"},
        {"bad option", in, &badFill, DRAVIN_IMPORT_BAD_ARGUMENT, "fill"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Known text stands in the output before every call, so a refused import that emptied,
        // replaced or deleted the file would show below.
        writeFile(out, "the file already there");
        DravinImportReport report;
        char message[512];
        EXPECT_EQ(dravin_import_file(c.source.c_str(), out.c_str(), c.options, &report, message, sizeof message),
                  c.status);
        EXPECT_NE(std::strstr(message, c.reason), nullptr) << message;
        EXPECT_EQ(readFile(out), "the file already there");
        EXPECT_STRNE(dravin_import_status_text(c.status), "");
    }

    // The same from memory: no bytes handed out.
    const std::string source = nestedBytes();
    // Both outputs start with values that are neither null nor 0, so the checks below show that
    // the refused call cleared them. The pointer is to a local variable and must not be freed.
    void *grid = &resampled;
    std::size_t size = 1;
    char shortMessage[8];
    EXPECT_EQ(dravin_import_memory(source.data(), source.size(), &resampled, &grid, &size, nullptr, shortMessage,
                                   sizeof shortMessage),
              DRAVIN_IMPORT_NOT_FAITHFUL);
    EXPECT_EQ(grid, nullptr);
    EXPECT_EQ(size, 0u);
    // The buffer of 8 takes 7 characters and the terminating zero; the full reason is longer.
    EXPECT_EQ(std::strlen(shortMessage), sizeof shortMessage - 1);  // cut to fit

    // A looser threshold takes the resampled grid.
    resampled.max_error_metres = 10.0;
    // Still 3 subdivisions, as in the refusal above; only the error limit has changed. A null
    // message buffer of size 0 is accepted.
    EXPECT_EQ(dravin_import_memory(source.data(), source.size(), &resampled, &grid, &size, nullptr, nullptr, 0),
              DRAVIN_IMPORT_OK);
    // The last test takes the first 128 bytes as the header, so the grid must be longer than that
    // to hold records.
    EXPECT_GT(size, 128u);
    dravin_import_free(grid);

    // Null bytes with a size other than 0 are a bad argument, as is the null source path below.
    EXPECT_EQ(dravin_import_memory(nullptr, 5, nullptr, &grid, &size, nullptr, nullptr, 0),
              DRAVIN_IMPORT_BAD_ARGUMENT);
    EXPECT_EQ(dravin_import_file(nullptr, out.c_str(), nullptr, nullptr, nullptr, 0), DRAVIN_IMPORT_BAD_ARGUMENT);
}

// Each import code of 1.0 stands for its own status of the one list; the
// codes the other libraries have too are those codes, not copies.
TEST(ImportCall, codes_stand_for_distinct_statuses_of_the_one_list)
{
    const struct {
        int code;
        int status;
    } merged[] = {{DRAVIN_IMPORT_OK, DRAVIN_OK},
                  {DRAVIN_IMPORT_BAD_ARGUMENT, DRAVIN_BAD_ARGUMENT},
                  {DRAVIN_IMPORT_OUT_OF_MEMORY, DRAVIN_OUT_OF_MEMORY},
                  {DRAVIN_IMPORT_CANNOT_WRITE, DRAVIN_CANNOT_WRITE}};
    for (const auto &m : merged)
        EXPECT_EQ(dravin_import_status(m.code), m.status) << m.code;
    std::vector<int> seen;
    // Walks the codes as one unbroken range, so a new code has to lie between these two ends to be
    // covered.
    for (int code = DRAVIN_IMPORT_OK; code <= DRAVIN_IMPORT_UNEXPECTED; ++code) {
        const int status = dravin_import_status(code);
        // Counted before the status is added to the list, so 0 means that no earlier code gave the
        // same status.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), status), 0) << code;
        seen.push_back(status);
        EXPECT_STRNE(dravin_import_status_text(code), "") << code;
    }
    EXPECT_EQ(dravin_import_status(DRAVIN_IMPORT_UNEXPECTED), DRAVIN_UNEXPECTED);
    // A number just outside either end of the range maps to the bad-argument status. The real
    // bad-argument code gives that status too, so only the empty text below tells the two apart.
    EXPECT_EQ(dravin_import_status(DRAVIN_IMPORT_UNEXPECTED + 1), DRAVIN_BAD_ARGUMENT);
    EXPECT_EQ(dravin_import_status(-1), DRAVIN_BAD_ARGUMENT);
    EXPECT_STREQ(dravin_import_status_text(DRAVIN_IMPORT_UNEXPECTED + 1), "");
}

// An exception that reaches the C boundary is said as what it is: out of
// memory only for a failed allocation (every other one was reported as
// out of memory too).
TEST(ImportCall, exceptions_are_said_as_what_they_are)
{
    // The lambdas capture nothing, which lets them convert to the plain function pointer. Each one
    // throws a different kind: a failed allocation, two standard exceptions whose what() text must
    // reach the message, and an int that has no text.
    const struct {
        const char *name;
        void (*raise)();
        int status;
        const char *message;
    } kCases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, DRAVIN_IMPORT_OUT_OF_MEMORY, "out of memory"},
        {"length_error", [] { throw std::length_error("vector too long"); }, DRAVIN_IMPORT_UNEXPECTED,
         "unexpected failure: vector too long"},
        {"logic_error", [] { throw std::out_of_range("basic_string::substr"); }, DRAVIN_IMPORT_UNEXPECTED,
         "unexpected failure: basic_string::substr"},
        {"not an exception", [] { throw 42; }, DRAVIN_IMPORT_UNEXPECTED, "unexpected failure of an unknown kind"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        char message[64] = "unset";
        // The return type is spelled out as int, the kind of value the guard passes on. The OK
        // below it is reached only if raise() did not throw, and no row expects OK.
        EXPECT_EQ(dravin::import::catchingExceptions(message, sizeof message, [&]() -> int {
                      c.raise();
                      return DRAVIN_IMPORT_OK;
                  }),
                  c.status);
        EXPECT_STREQ(message, c.message);
    }
    char message[8] = "unset";
    // Without an exception the guard hands back the callable's own code, even a refusal, and
    // leaves the message alone, so a reason already written there survives.
    EXPECT_EQ(dravin::import::catchingExceptions(message, sizeof message, [] { return DRAVIN_IMPORT_TOO_LARGE; }),
              DRAVIN_IMPORT_TOO_LARGE);
    EXPECT_STREQ(message, "unset");
    EXPECT_STREQ(dravin_import_status_text(DRAVIN_IMPORT_UNEXPECTED), "an unexpected failure inside the library");
}

// The GeoTIFF reader on every platform (big-endian s390x among them): the
// corpus's conversions of the fixture, by GDAL, import to the records the
// NTv2 fixture gives (the header's system names differ).
TEST(ImportCall, geotiff_conversions_give_the_ntv2_fixture_records)
{
    const std::vector<ntv2_fixture::Subgrid> nested = ntv2_fixture::nestedFixture();
    // Each file is paired with the subgrids it was made from; the second holds the parent alone.
    const struct {
        const char *file;
        std::vector<ntv2_fixture::Subgrid> subgrids;
    } cases[] = {
        {"nested.tif", nested},
        {"parent-pixel-interleaved-tiled.tif", {nested[0]}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string tif = readFile(std::string(DRAVIN_FUZZ_CORPUS_DIR) + "/geotiff/" + c.file);
        // Catches a missing corpus file here, before it could be mistaken for a refusal by the
        // importer.
        ASSERT_FALSE(tif.empty());
        void *grid = nullptr;
        std::size_t size = 0;
        char message[512];
        const int status =
            dravin_import_memory(tif.data(), tif.size(), nullptr, &grid, &size, nullptr, message, sizeof message);
        // A build without libtiff cannot read GeoTIFF and says so in its reason; only that case
        // skips the test. An unknown format for another reason goes on to fail below.
        if (status == DRAVIN_IMPORT_UNKNOWN_FORMAT && std::strstr(message, "no libtiff") != nullptr)
            GTEST_SKIP() << message;
        ASSERT_EQ(status, DRAVIN_IMPORT_OK) << message;
        const std::string fromTiff(static_cast<const char *>(grid), size);
        // Freed before the next import stores a new pointer in the same variable.
        dravin_import_free(grid);

        const std::string gsb = ntv2_fixture::encode(c.subgrids, true);
        ASSERT_EQ(dravin_import_memory(gsb.data(), gsb.size(), nullptr, &grid, &size, nullptr, message,
                                       sizeof message),
                  DRAVIN_IMPORT_OK)
            << message;
        const std::string fromNtv2(static_cast<const char *>(grid), size);
        dravin_import_free(grid);
        ASSERT_EQ(fromTiff.size(), fromNtv2.size());
        // Compares from byte 128 to the end, leaving out the header, where the system names
        // differ. The sizes were found equal above, so no record is left without a counterpart.
        EXPECT_TRUE(fromTiff.compare(128, std::string::npos, fromNtv2, 128, std::string::npos) == 0);
    }
}

}  // namespace
