/*
 * Formats a subcommand's message in a local buffer, then prints it to stderr.
 */
#include "tool_status.h"

#include <cstdarg>
#include <cstdio>

namespace tool {

void complain(const char *command, const char *format, ...)
{
    // vsnprintf cuts longer text to 1023 bytes plus the terminating null.
    char message[1024];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "dravin %s: %s\n", command, message);
}

}  // namespace tool
