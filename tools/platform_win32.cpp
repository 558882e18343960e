/*
 * Answers the tool's questions about streams and paths with the C runtime's descriptor calls,
 * going to the Windows handle only to learn whether input is waiting.
 */
#include "platform.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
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

bool sameFile(const char *a, const char *b)
{
    // Both must exist, because the comparison below looks only at names and would match two
    // missing files.
    if (fileKind(a) == FileKind::missing || fileKind(b) == FileKind::missing)
        return false;
    char fullA[MAX_PATH], fullB[MAX_PATH];
    if (_fullpath(fullA, a, MAX_PATH) == nullptr || _fullpath(fullB, b, MAX_PATH) == nullptr)
        return false;
    // Full paths make "a.csv" and ".\a.csv" equal, and case is ignored.
    return _stricmp(fullA, fullB) == 0;
}

long readSome(std::FILE *stream, void *buffer, std::size_t n)
{
    // _read takes an unsigned count and returns an int, so one call asks for at most 1 GiB and a
    // larger n gets a partial read.
    const unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    const int got = _read(_fileno(stream), buffer, chunk);
    return got;
}

bool inputReady(std::FILE *stream)
{
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    switch (GetFileType(h)) {
    case FILE_TYPE_DISK:
        return true;
    case FILE_TYPE_PIPE: {
        DWORD waiting = 0;
        // Peeking leaves the bytes in the pipe.
        return PeekNamedPipe(h, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0;
    }
    // A console counts as not ready, even with input waiting.
    default:
        return false;
    }
}

}  // namespace tool
