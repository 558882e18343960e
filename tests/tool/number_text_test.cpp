// The tool's number text: its quick paths for short decimals and for fixed
// notation must give exactly what from_chars and to_chars give, on the
// values where rounding is closest (ties, the doubles beside a decimal
// step, subnormals, the ends of the quick range) and on values at random.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "number_text.h"

namespace {

std::string formatted(double v, int decimals)
{
    char text[tool::kNumberRoom + 1];
    *tool::formatNumber(text, v, decimals) = '\0';
    return text;
}

std::string library(double v, int decimals)
{
    char text[tool::kNumberRoom + 1];
    *std::to_chars(text, text + tool::kNumberRoom, v, std::chars_format::fixed, decimals).ptr = '\0';
    return text;
}

TEST(NumberText, fixed_notation_is_what_to_chars_writes)
{
    const double edges[] = {0.0, -0.0, 1e-12, -1e-12, 0.5, -0.5, 1.5, 2.5, 0.0009765625, 0.125,
                            5e-324, -5e-324, 2147483647.9999998, -2147483647.9999998, 2147483648.0,
                            123.4567890125, 99.9999999995, 1e300};
    for (double v : edges)
        for (int d = 0; d <= 12; ++d)
            EXPECT_EQ(formatted(v, d), library(v, d)) << v << " with " << d << " decimals";

    std::mt19937_64 rng(1);
    for (int i = 0; i < 200000; ++i) {
        double v;
        if (i % 3 == 0) {
            v = std::uniform_real_distribution<double>(-200, 200)(rng);
        } else if (i % 3 == 1) {
            // Binary fractions: exact ties in decimal at some number of digits.
            v = std::ldexp(static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000),
                           -static_cast<int>(rng() % 40));
        } else {
            // The doubles beside a nine-decimal step.
            v = std::round(std::uniform_real_distribution<double>(-200, 200)(rng) * 1e9) / 1e9;
            v = std::nextafter(v, rng() % 2 ? 1e9 : -1e9);
        }
        const int d = static_cast<int>(rng() % 10);
        ASSERT_EQ(formatted(v, d), library(v, d)) << std::hexfloat << v << " with " << d << " decimals";
    }
}

// A number beyond the doubles, either way, is out of range; words,
// infinities and NaN are not numbers.
TEST(NumberText, reading_tells_out_of_range_from_not_a_number)
{
    struct Case {
        const char *text;
        tool::NumberRead expected;
    } cases[] = {
        {"12.5", tool::NumberRead::ok},      {"1e308", tool::NumberRead::ok},
        {"1e400", tool::NumberRead::outOfRange}, {"-1e999", tool::NumberRead::outOfRange},
        {"1e-400", tool::NumberRead::outOfRange}, {"inf", tool::NumberRead::notNumber},
        {"nan", tool::NumberRead::notNumber},    {"1e400x", tool::NumberRead::notNumber},
        {"abc", tool::NumberRead::notNumber},    {"", tool::NumberRead::notNumber},
    };
    for (const Case &c : cases) {
        double v = -1;
        EXPECT_EQ(tool::readNumber(c.text, &v), c.expected) << c.text;
        if (c.expected != tool::NumberRead::ok) {
            EXPECT_EQ(v, -1) << c.text;
        }
    }
}

TEST(NumberText, parsing_is_what_from_chars_reads)
{
    auto check = [](const std::string &text) {
        double mine = 0;
        const bool ok = tool::parseNumber(text, &mine);
        const char *first = text.data(), *last = first + text.size();
        if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
            ++first;  // the tool takes a leading '+', from_chars doesn't
        double theirs = 0;
        const auto r = std::from_chars(first, last, theirs, std::chars_format::general);
        const bool theirsOk = r.ec == std::errc() && r.ptr == last && std::isfinite(theirs);
        ASSERT_EQ(ok, theirsOk) << text;
        if (ok) {
            ASSERT_EQ(std::memcmp(&mine, &theirs, sizeof mine), 0) << text;
        }
    };
    for (const char *text : {"-0", "+0", "-0.0", ".5", "5.", "-.5", "+.5", "+-5", "--5", "-", "+", ".", "",
                             "1.2.3", "9007199254740993", "9007199254740992.5", "0.1234567890123456789012",
                             "12345678901234567890", "1e5", "inf", "nan", "10.5x", " 1"})
        check(text);
    std::mt19937_64 rng(2);
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(rng() % 20),
                      std::uniform_real_distribution<double>(-500, 500)(rng));
        check(text);
    }
}

TEST(NumberText, a_column_read_in_place_is_what_parsing_the_column_gives)
{
    // Followed by a blank and more of the line, by the end of the line, or
    // by something that makes the column no plain decimal.
    for (const char *after : {" 50.5 rest", "\t1", "\r", "", "e3 1", "x 1", ",1"}) {
        for (const char *column : {"10.5", "-0", "+7.25", "123456789.123456789", "1.2.3", "-", "12345678901234567890"}) {
            const std::string line = std::string(column) + after;
            double inPlace = 0, parsed = 0;
            const char *end = tool::parseDecimalAt(line.data(), line.data() + line.size(), &inPlace);
            if (end == nullptr)
                continue;  // the caller takes the column to parseNumber
            const std::string_view read(line.data(), static_cast<std::size_t>(end - line.data()));
            EXPECT_EQ(read, column) << line;
            EXPECT_TRUE(end == line.data() + line.size() || std::strchr(" \t\r\v\f", *end) != nullptr) << line;
            ASSERT_TRUE(tool::parseNumber(read, &parsed)) << line;
            EXPECT_EQ(std::memcmp(&inPlace, &parsed, sizeof parsed), 0) << line;
        }
    }
    const std::string plain = "10.5 50.5";
    double v = 0;
    EXPECT_EQ(tool::parseDecimalAt(plain.data(), plain.data() + plain.size(), &v), plain.data() + 4);
    const std::string exponent = "1e5 2";
    EXPECT_EQ(tool::parseDecimalAt(exponent.data(), exponent.data() + exponent.size(), &v), nullptr);
}

}  // namespace
