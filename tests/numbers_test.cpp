// docs/numbers.md against the constants it names: every row's value is its
// constant's, and every constant here has its row.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "defined_area.h"
#include "exact_inverse.h"
#include "grid_import.h"
#include "grid_tag.h"
#include "line_blocks.h"
#include "point_split.h"
#include "threads.h"

namespace {

namespace ga = dravin::grid_api;

// The keys must match the names as the page writes them in backquotes. Values are held as double
// so that counts, seconds and tolerances share one comparison. Limits that are struct members are
// read from a default-constructed object, so the page is held to the defaults.
const std::map<std::string, double> kConstants = {
    {"kExactInverseMaxSteps", dravin::kExactInverseMaxSteps},
    {"kExactInverseTolerance", dravin::kExactInverseTolerance},
    {"kExactInverseResolution", dravin::kExactInverseResolution},
    {"kExactInverseCycleSpan", dravin::kExactInverseCycleSpan},
    {"kEdgeTolerance", dravin::kEdgeTolerance},
    {"kMostTagTolerance", dravin::kMostTagTolerance},
    {"kPointsPerPartAtLeast", static_cast<double>(ga::kPointsPerPartAtLeast)},
    {"kMostParts", ga::kMostParts},
    {"kChunksPerPart", static_cast<double>(ga::kChunksPerPart)},
    {"kSmallestChunk", static_cast<double>(ga::kSmallestChunk)},
    {"kLargestChunk", static_cast<double>(ga::kLargestChunk)},
    {"kChunkMultiple", static_cast<double>(ga::kChunkMultiple)},
    {"kPooledBelow", static_cast<double>(ga::kPooledBelow)},
    {"kIdleSeconds", ga::kIdleSeconds},
    {"ReadLimits::maxNodes", static_cast<double>(dravin::import::ReadLimits().maxNodes)},
    {"ReadLimits::maxSubgrids", dravin::import::ReadLimits().maxSubgrids},
    {"kMostSourceBytes", static_cast<double>(dravin::import::kMostSourceBytes)},
    {"kMostDecodedPerSourceByte", static_cast<double>(dravin::import::kMostDecodedPerSourceByte)},
    {"kDecodedFloorBytes", static_cast<double>(dravin::import::kDecodedFloorBytes)},
    {"kMostExpansion", static_cast<double>(dravin::import::kMostExpansion)},
    {"kMostSamplesPerPixel", dravin::import::kMostSamplesPerPixel},
    {"kMostBlockBytes", static_cast<double>(dravin::import::kMostBlockBytes)},
    {"kMostNtv1Seconds", dravin::import::kMostNtv1Seconds},
    {"kRecordsPerSourceByte", static_cast<double>(dravin::import::kRecordsPerSourceByte)},
    {"kAutomaticRecordFloor", static_cast<double>(dravin::import::kAutomaticRecordFloor)},
    {"kAutomaticRecordCeiling", static_cast<double>(dravin::import::kAutomaticRecordCeiling)},
    {"ImportOptions::maxErrorMetres", dravin::import::ImportOptions().maxErrorMetres},
    {"kMaxLineBytes", static_cast<double>(tool::kMaxLineBytes)},
    {"kBlockSize", static_cast<double>(tool::kBlockSize)},
};

// Strips spaces only, so a tab would stay. For " 12 " first is 1 and last is 2, giving two
// characters from index 1. Text that is empty or all spaces gives an empty string.
std::string trimmed(const std::string &s)
{
    const std::size_t first = s.find_first_not_of(' ');
    const std::size_t last = s.find_last_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// The rows of the page's tables: the constant's name (the first name in
// backquotes of the last cell) and the value's text (the second cell).
std::map<std::string, std::string> pageRows()
{
    std::ifstream page(DRAVIN_NUMBERS_PAGE);
    // EXPECT is used because ASSERT can't return from a function that has a result. A page that
    // can't be read yields no rows, and the test for missing rows then fails for every constant.
    EXPECT_TRUE(page.good()) << DRAVIN_NUMBERS_PAGE;
    std::map<std::string, std::string> rows;
    for (std::string line; std::getline(page, line);) {
        // Calling rfind with position 0 tests only the start of the line. This passes over prose,
        // heading rows that begin with "What" and separators that have no space after the bar.
        if (line.rfind("| ", 0) != 0 || line.rfind("| What ", 0) == 0)
            continue;
        std::vector<std::string> cells;
        // Dropping the leading bar makes the first column cell 0. Nothing follows the closing bar,
        // so getline adds no empty cell for it and a four-column row gives exactly four.
        std::stringstream split(line.substr(1));
        for (std::string cell; std::getline(split, cell, '|');)
            cells.push_back(trimmed(cell));
        if (cells.size() < 4)
            continue;
        const std::string &named = cells[3];
        const std::size_t open = named.find('`');
        // If there is no opening backquote, open + 1 wraps round to 0 and this search fails as
        // well. Testing close alone thus catches both a missing pair and a lone backquote.
        const std::size_t close = named.find('`', open + 1);
        EXPECT_NE(close, std::string::npos) << line;
        if (close == std::string::npos)
            continue;
        const std::string name = named.substr(open + 1, close - open - 1);
        // The repeat is reported here because the map can't show it later: the second row's value
        // replaces the first.
        EXPECT_EQ(rows.count(name), 0u) << name << " has two rows";
        rows[name] = cells[1];
    }
    return rows;
}

// "1 000 000", "65535e-9": digits grouped by spaces, as the page writes them.
bool readValue(const std::string &text, double *value)
{
    // The spaces have to go before strtod sees the text, since it would stop at the first one and
    // read "1 000 000" as 1.
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    char *end = nullptr;
    *value = std::strtod(digits.c_str(), &end);
    // The whole text must be a number: "10 s" becomes "10s", strtod stops at the s and the value
    // is refused. Empty text needs its own test, because there end already points at the
    // terminator.
    return !digits.empty() && *end == '\0';
}

TEST(NumbersPage, every_row_holds_its_constants_value)
{
    const std::map<std::string, std::string> rows = pageRows();
    for (const auto &[name, text] : rows) {
        SCOPED_TRACE(name);
        const auto constant = kConstants.find(name);
        // Has to stop the test, as the comparison below dereferences the iterator.
        ASSERT_NE(constant, kConstants.end()) << "the page names a constant this test does not know";
        double value = 0;
        ASSERT_TRUE(readValue(text, &value)) << text;
        // Exact equality, so the page must give enough digits to read back as the very same
        // double.
        EXPECT_EQ(value, constant->second) << "the page says " << text;
    }
}

TEST(NumbersPage, every_constant_has_its_row)
{
    const std::map<std::string, std::string> rows = pageRows();
    // The reverse of the test above; together they require the page and the table to name the same
    // set.
    for (const auto &[name, value] : kConstants)
        EXPECT_EQ(rows.count(name), 1u) << name << " (" << value << ") is missing from docs/numbers.md";
}

}  // namespace
