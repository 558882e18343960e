/*
 * Implements trace on Windows as one debugger-output call per text.
 */
#include "trace.h"

#include <windows.h>

namespace dravin {

void trace(const char *text)
{
    OutputDebugStringA(text);
}

}  // namespace dravin
