#include "platform.h"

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
    if (::stat(path, &st) != 0)
        return FileKind::missing;
    if (S_ISREG(st.st_mode))
        return FileKind::regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::directory;
    return FileKind::other;
}

}  // namespace tool
