#include "platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace tool {

bool isTerminal(std::FILE *stream)
{
    return _isatty(_fileno(stream)) != 0;
}

void setBinaryMode(std::FILE *stream)
{
    _setmode(_fileno(stream), _O_BINARY);
}

FileKind fileKind(const char *path)
{
    struct _stat64 st;
    if (_stat64(path, &st) != 0)
        return FileKind::missing;
    if ((st.st_mode & _S_IFMT) == _S_IFREG)
        return FileKind::regular;
    if ((st.st_mode & _S_IFMT) == _S_IFDIR)
        return FileKind::directory;
    return FileKind::other;
}

}  // namespace tool
