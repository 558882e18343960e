// LoadFile with standard error sent to a scratch file: returns the bytes the
// library wrote there.  *result is LoadFile's answer, or -1 when no scratch
// file could be made (then nothing was loaded).  POSIX only.
#ifndef DRAVIN_TEST_CAPTURED_LOAD_H
#define DRAVIN_TEST_CAPTURED_LOAD_H

#include <cstdio>
#include <string>

#include <unistd.h>

#include "dravin.h"

inline std::string capturedLoad(const char *path, int *result)
{
    char scratch[] = "trace-XXXXXX";
    const int fd = ::mkstemp(scratch);
    if (fd < 0) {
        *result = -1;
        return std::string();
    }
    ::unlink(scratch);
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    *result = LoadFile(path);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    std::string text;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

#endif
