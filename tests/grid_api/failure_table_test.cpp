// The table of load failures in docs/grid-format.md against the public
// header's DravinLoadFailure and the library's texts: code, name and text,
// every code once.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "dravin_grid.h"

namespace {

std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The enumerators of DravinLoadFailure in the header: code to name.
std::map<int, std::string> headerCodes()
{
    const std::string header = readText(DRAVIN_SOURCE_DIR "/include/dravin_grid.h");
    const std::size_t begin = header.find("typedef enum DravinLoadFailure {");
    const std::size_t end = header.find("} DravinLoadFailure;", begin);
    std::map<int, std::string> codes;
    if (begin == std::string::npos || end == std::string::npos)
        return codes;
    const std::string body = header.substr(begin, end - begin);
    const std::regex entry(R"((DRAVIN_LOAD_[A-Z_]+) = (\d+))");
    for (std::sregex_iterator it(body.begin(), body.end(), entry), last; it != last; ++it)
        codes.emplace(std::stoi((*it)[2]), (*it)[1]);
    return codes;
}

struct Row {
    std::string name, text;
};

// The table's rows: code to name and text.
std::map<int, Row> documentedCodes(int *rows)
{
    const std::string doc = readText(DRAVIN_SOURCE_DIR "/docs/grid-format.md");
    const std::regex row(R"(\n\| (\d+) \| `(DRAVIN_LOAD_[A-Z_]+)` \| `([^`]*)` \|)");
    std::map<int, Row> codes;
    *rows = 0;
    for (std::sregex_iterator it(doc.begin(), doc.end(), row), last; it != last; ++it, ++*rows)
        codes.emplace(std::stoi((*it)[1]), Row{(*it)[2], (*it)[3]});
    return codes;
}

TEST(FailureTable, docs_table_lists_every_code_of_the_header_with_its_name_and_text)
{
    std::map<int, std::string> header = headerCodes();
    ASSERT_EQ(header.count(DRAVIN_LOAD_OK), 1u) << "DravinLoadFailure not found in dravin_grid.h";
    EXPECT_EQ(header[DRAVIN_LOAD_OK], "DRAVIN_LOAD_OK");
    header.erase(DRAVIN_LOAD_OK);  // a success, not in the table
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
