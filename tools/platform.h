// What differs between the systems the tool runs on.  One implementation
// per system: platform_posix.cpp, platform_win32.cpp.
#ifndef DRAVIN_TOOL_PLATFORM_H
#define DRAVIN_TOOL_PLATFORM_H

#include <cstdio>

namespace tool {

bool isTerminal(std::FILE *stream);

// Bytes in and out as they are: no CR LF translation on Windows.
void setBinaryMode(std::FILE *stream);

enum class FileKind {
    missing,
    regular,
    directory,
    other,  // a device, a pipe, a socket
};
// What path names now, following symbolic links.
FileKind fileKind(const char *path);

}  // namespace tool

#endif
