/*
 * Answers the tool's questions about streams and paths with POSIX calls on the descriptor or the
 * path, keeping no state.
 */
#include "platform.h"

#include <cerrno>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tool {

bool isTerminal(std::FILE *stream)
{
    return isatty(fileno(stream)) != 0;
}

void setBinaryMode(std::FILE *)
{
}

FileKind fileKind(const char *path)
{
    struct stat st;
    // Any failure of stat counts as missing, including a directory that can't be searched.
    if (::stat(path, &st) != 0)
        return FileKind::missing;
    if (S_ISREG(st.st_mode))
        return FileKind::regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::directory;
    return FileKind::other;
}

bool sameFile(const char *a, const char *b)
{
    struct stat sa, sb;
    // Device and inode together identify a file, whatever its path.
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

long readSome(std::FILE *stream, void *buffer, std::size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fileno(stream), buffer, n);
        // A read interrupted by a signal is tried again.
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

bool inputReady(std::FILE *stream)
{
    pollfd p = {fileno(stream), POLLIN, 0};
    // A zero timeout never waits. A hang-up or an error also counts as ready, since a read would
    // return at once.
    return ::poll(&p, 1, 0) != 0;
}

}  // namespace tool
