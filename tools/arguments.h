// Walking a subcommand's arguments: options, their values, operands.
#ifndef DRAVIN_TOOL_ARGUMENTS_H
#define DRAVIN_TOOL_ARGUMENTS_H

#include <string_view>

namespace tool {

// Hands out a command's arguments one at a time.  Options and operands may
// mix; "--" ends the options, and "-" alone is an operand (standard input).
// A negative number such as -12.5 counts as an operand, so that a point
// west of zero can be given on the command line.
class Arguments {
public:
    Arguments(int argc, char **argv) : argc_(argc), argv_(argv) {}

    // Moves to the next argument; false when there is none.
    bool next();
    std::string_view text() const { return current_; }
    const char *c_str() const { return current_; }
    bool isOption() const { return option_; }
    // The value of the current option: the following argument, or null
    // when there is none.
    const char *value();

private:
    int argc_;
    char **argv_;
    int next_ = 0;
    const char *current_ = nullptr;
    bool option_ = false;
    bool optionsEnded_ = false;
};

// True when arg is -h or --help.
bool isHelp(std::string_view arg);

// Writes a command's help text to standard output; returns the exit status,
// 2 when it could not be written.
int showHelp(const char *help);

// Parses a whole argument as an int from 0 to limit.
bool parseCount(const char *text, int limit, int *value);

}  // namespace tool

#endif
