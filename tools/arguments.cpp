/*
 * Steps one cursor through argv: next() classifies the argument it lands on, while value() takes
 * the following one unclassified. Parsing counts and printing help or messages keep no state
 * between calls.
 */
#include "arguments.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tool_status.h"

namespace tool {

bool Arguments::next()
{
    while (next_ < argc_) {
        current_ = argv_[next_++];
        if (!optionsEnded_ && std::strcmp(current_, "--") == 0) {
            optionsEnded_ = true;
            continue;
        }
        const bool dash = current_[0] == '-' && current_[1] != '\0';
        // Only the second character decides: -.5 and -1abc are operands, -inf is an option.
        const bool negativeNumber =
            dash && ((current_[1] >= '0' && current_[1] <= '9') || current_[1] == '.');
        option_ = !optionsEnded_ && dash && !negativeNumber;
        return true;
    }
    current_ = nullptr;
    option_ = false;
    return false;
}

const char *Arguments::value()
{
    // Moves the shared cursor, so a value such as "--" never reaches next().
    return next_ < argc_ ? argv_[next_++] : nullptr;
}

bool isHelp(std::string_view arg)
{
    return arg == "-h" || arg == "--help";
}

int showHelp(const char *help)
{
    std::fputs(help, stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitTrouble;
}

bool parseCount(const char *text, int limit, int *value)
{
    const char *end = text + std::strlen(text);
    int v = 0;
    const auto [ptr, ec] = std::from_chars(text, end, v);
    // Overflow shows in ec; 12a stops at the a, so ptr != end. On failure *value keeps what it
    // held.
    if (ec != std::errc() || ptr != end || ptr == text || v < 0 || v > limit)
        return false;
    *value = v;
    return true;
}

void complain(const char *command, const char *format, ...)
{
    char message[1024];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "dravin %s: %s\n", command, message);
}

}  // namespace tool
