#include "trace.h"

#include <cstring>

#include <unistd.h>

namespace dravin {

void trace(const char *text)
{
    // One write(2) per text, bypassing stdio buffering, so each message
    // reaches the descriptor whole and in order.  A short write (a full pipe
    // interrupted by a signal) goes on with the rest.
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;  // no one is listening; the trace is best effort
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace dravin
