// The option parser every command uses, on one table of options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

// The expected strings below show these ids as digits, 0 for grid up to 3 for exact, so a new id
// belongs at the end.
enum { kGrid, kInverse, kDecimals, kExact };
// A null value name marks an option without a value; a '\0' letter or a null long name means that
// spelling does not exist.
constexpr tool::OptionEntry kOptions[] = {
    {kGrid, 'g', "grid", "GRID", "the grid"},
    {kInverse, 'I', "inverse", nullptr, "the other way"},
    {kDecimals, 'd', nullptr, "N", "decimals"},
    {kExact, '\0', "exact", nullptr, "iterate"},
};

// The parse written out: "id=value" or "id" per option, "@" before each
// operand, "help", or "error: ..." alone.
std::string parse(std::vector<const char *> args)
{
    // There is no program name in front: the first element is already an argument to parse.
    std::vector<char *> argv;
    for (const char *a : args)
        argv.push_back(const_cast<char *>(a));
    const tool::ParsedArguments r = tool::parseArguments(kOptions, static_cast<int>(argv.size()), argv.data());
    if (!r.error.empty())
        return "error: " + r.error;
    // Options come first, then operands, then help, whatever order they were given in, and each
    // ends in a blank. So f1 -I f2 reads "1 @f1 @f2 ".
    std::string s;
    for (const tool::GivenOption &o : r.options)
        s += std::to_string(o.id) + (o.value != nullptr ? std::string("=") + o.value : "") + " ";
    for (const char *operand : r.operands)
        s += std::string("@") + operand + " ";
    if (r.help)
        s += "help ";
    return s;
}

struct Case {
    std::vector<const char *> args;
    std::string parsed;
};

void expectParses(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parsed);
        EXPECT_EQ(parse(c.args), c.parsed);
    }
}

TEST(OptionParser, takes_every_form_of_an_option_and_its_value)
{
    expectParses({
        {{"-g", "a.grid", "-d", "9"}, "0=a.grid 2=9 "},
        {{"-ga.grid", "-d9"}, "0=a.grid 2=9 "},
        {{"--grid", "a.grid"}, "0=a.grid "},
        {{"--grid=a.grid", "--grid="}, "0=a.grid 0= "},
        {{"-Id9", "x"}, "1 2=9 @x "},
        {{"-Ig", "a.grid"}, "1 0=a.grid "},
        {{"f1", "-I", "f2"}, "1 @f1 @f2 "},
        {{"-", "-12.5", "-.5", "--exact"}, "3 @- @-12.5 @-.5 "},
        {{"-I", "--", "-g", "--exact", "--"}, "1 @-g @--exact @-- "},
        {{"-d", "-g"}, "2=-g "},
        {{"-h"}, "help "},
        {{"x", "--help"}, "@x help "},
        {{"-Ih"}, "1 help "},
    });
}

TEST(OptionParser, names_what_it_cannot_take)
{
    // Long names must be complete, so --gri is unknown, and within a cluster such as -Ix only the
    // letter at fault is named.
    expectParses({
        {{"--bogus"}, "error: unknown option --bogus"},
        {{"--gri", "a"}, "error: unknown option --gri"},
        {{"-Ix"}, "error: unknown option -x"},
        {{"--exact=1"}, "error: --exact takes no value"},
        {{"-g"}, "error: -g needs a value (GRID)"},
        {{"--grid"}, "error: --grid needs a value (GRID)"},
        {{"-I", "-d"}, "error: -d needs a value (N)"},
        {{"--help=1"}, "error: unknown option --help"},
    });
}

TEST(OptionParser, parseCount_takes_whole_numbers_in_range_only)
{
    int v = -1;
    EXPECT_TRUE(tool::parseCount("17", 17, &v));
    EXPECT_EQ(v, 17);
    EXPECT_TRUE(tool::parseCount("0", 17, &v));
    EXPECT_EQ(v, 0);
    // The limit itself is accepted, so 18 is the first number too large for 17; the last text
    // would not fit an int at all.
    for (const char *bad : {"18", "-1", "", "3x", " 3", "+3", "99999999999"})
        EXPECT_FALSE(tool::parseCount(bad, 17, &v)) << bad;
}

}  // namespace
