// What differs between the systems the tool runs on.  One implementation
// per system: platform_posix.cpp, platform_win32.cpp.
#ifndef DRAVIN_TOOL_PLATFORM_H
#define DRAVIN_TOOL_PLATFORM_H

#include <cstddef>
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

// True when both paths name one existing file (through links too).
bool sameFile(const char *a, const char *b);

// Reads up to n bytes from the descriptor of stream, unbuffered, as soon as
// some are there; returns the count, 0 at the end, -1 on an error (errno).
long readSome(std::FILE *stream, void *buffer, std::size_t n);

// False when a read from stream would wait for its writer (a pipe or a
// terminal with nothing in it yet); true for a file.
bool inputReady(std::FILE *stream);

}  // namespace tool

#endif
