#include "grid_file.h"

#include <share.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace dravin {

std::FILE *openGridFile(const char *path, std::int64_t *size, LoadFailure *failure)
{
    // Looked at before opening: a device name such as CON would block.
    struct _stat64 st;
    if (::_stat64(path, &st) != 0) {
        *failure = LoadFailure::cannotOpen;
        return nullptr;
    }
    if ((st.st_mode & _S_IFMT) != _S_IFREG) {
        *failure = LoadFailure::notRegularFile;
        return nullptr;
    }
    std::FILE *file = ::_fsopen(path, "rb", _SH_DENYNO);
    if (file == nullptr) {
        *failure = LoadFailure::cannotOpen;
        return nullptr;
    }
    if (::_fstat64(::_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        *failure = LoadFailure::notRegularFile;
        return nullptr;
    }
    *size = static_cast<std::int64_t>(st.st_size);
    return file;
}

}  // namespace dravin
