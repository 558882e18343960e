// The one list of statuses in the public header against the library's
// table of them, and the table of load failures in docs/grid-format.md
// against both: code, name and text, every code once.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "dravin_grid.h"
#include "status_table.h"

namespace {

std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The enumerators of DravinStatus in the header: code to name.
std::map<int, std::string> headerCodes()
{
    const std::string header = readText(DRAVIN_SOURCE_DIR "/include/dravin_common.h");
    const std::size_t begin = header.find("typedef enum DravinStatus {");
    const std::size_t end = header.find("} DravinStatus;", begin);
    std::map<int, std::string> codes;
    if (begin == std::string::npos || end == std::string::npos)
        return codes;
    const std::string body = header.substr(begin, end - begin);
    const std::regex entry(R"((DRAVIN_[A-Z_]+) = (-?\d+))");
    for (std::sregex_iterator it(body.begin(), body.end(), entry), last; it != last; ++it)
        EXPECT_TRUE(codes.emplace(std::stoi((*it)[2]), (*it)[1]).second) << "two codes " << (*it)[2];
    return codes;
}

// The load codes of the list: its positive numbers.
std::map<int, std::string> loadCodes()
{
    std::map<int, std::string> codes = headerCodes();
    std::erase_if(codes, [](const auto &c) { return c.first <= 0; });
    return codes;
}

TEST(StatusList, every_code_of_the_header_has_its_name_a_text_and_no_other_code_has)
{
    const std::map<int, std::string> header = headerCodes();
    ASSERT_EQ(header.count(DRAVIN_OK), 1u) << "DravinStatus not found in dravin_common.h";
    for (const auto &[code, name] : header) {
        SCOPED_TRACE(name);
        const dravin::StatusEntry *e = dravin::statusEntry(code);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->name, name);
        EXPECT_STRNE(dravin_status_text(code), "");
    }
    for (int code = header.begin()->first - 3; code <= header.rbegin()->first + 3; ++code)
        if (header.count(code) == 0) {
            EXPECT_STREQ(dravin_status_text(code), "") << code;
            EXPECT_EQ(dravin_status_flags(code), 0u) << code;
        }
}

struct Row {
    std::string name, text, what;
};

// The table's rows: code to name and text.
std::map<int, Row> documentedCodes(int *rows)
{
    const std::string doc = readText(DRAVIN_SOURCE_DIR "/docs/grid-format.md");
    const std::regex row(R"(\n\| (\d+) \| `(DRAVIN_LOAD_[A-Z_]+)` \| `([^`]*)` \| ([^\n]*) \|)");
    std::map<int, Row> codes;
    *rows = 0;
    for (std::sregex_iterator it(doc.begin(), doc.end(), row), last; it != last; ++it, ++*rows)
        codes.emplace(std::stoi((*it)[1]), Row{(*it)[2], (*it)[3], (*it)[4]});
    return codes;
}

TEST(FailureTable, docs_table_lists_every_code_of_the_header_with_its_name_and_text)
{
    const std::map<int, std::string> header = loadCodes();
    ASSERT_FALSE(header.empty()) << "no load codes in dravin_common.h";
    int rows = 0;
    const std::map<int, Row> doc = documentedCodes(&rows);
    EXPECT_EQ(rows, static_cast<int>(doc.size())) << "a code is in the table twice";
    ASSERT_FALSE(doc.empty()) << "no table of failure codes in docs/grid-format.md";

    for (const auto &[code, name] : header) {
        SCOPED_TRACE(name);
        const auto row = doc.find(code);
        ASSERT_NE(row, doc.end()) << "code " << code << " is not in the table";
        EXPECT_EQ(row->second.name, name);
        EXPECT_EQ(row->second.text, dravin_failure_text(code));
        // The table says which codes name a record; the list's property
        // is what the tool goes by.
        EXPECT_EQ(row->second.what.find("(names the record)") != std::string::npos,
                  (dravin_status_flags(code) & DRAVIN_STATUS_NAMES_RECORD) != 0);
    }
    for (const auto &[code, row] : doc)
        EXPECT_EQ(header.count(code), 1u) << "the table lists " << code << " " << row.name
                                          << ", which the header does not";
    // The codes run from 1 without a gap, and the library has no text past
    // the last.
    EXPECT_EQ(header.begin()->first, 1);
    EXPECT_EQ(header.rbegin()->first, static_cast<int>(header.size()));
    EXPECT_STREQ(dravin_failure_text(static_cast<int>(header.size()) + 1), "");
}

}  // namespace
