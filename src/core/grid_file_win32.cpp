/*
 * Opens a path on Windows in three steps: a check by name, a shared open and a check of the open
 * handle, with *size filled only when all have passed. Every failure sets *failure and returns
 * null with no file left open.
 */
#include "grid_file.h"

#include <share.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace dravin {

std::FILE *openGridFile(const char *path, std::int64_t *size, DravinLoadFailure *failure)
{
    // Looked at before opening: a device name such as CON would block.
    struct _stat64 st;
    if (::_stat64(path, &st) != 0) {
        *failure = DRAVIN_LOAD_CANNOT_OPEN;
        return nullptr;
    }
    // Masked first, since st_mode holds permission bits beside the type.
    if ((st.st_mode & _S_IFMT) != _S_IFREG) {
        *failure = DRAVIN_LOAD_NOT_REGULAR_FILE;
        return nullptr;
    }
    std::FILE *file = ::_fsopen(path, "rb", _SH_DENYNO);
    if (file == nullptr) {
        *failure = DRAVIN_LOAD_CANNOT_OPEN;
        return nullptr;
    }
    // The path may name another file by now, so type and size come from the handle.
    if (::_fstat64(::_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        *failure = DRAVIN_LOAD_NOT_REGULAR_FILE;
        return nullptr;
    }
    *size = static_cast<std::int64_t>(st.st_size);
    return file;
}

}  // namespace dravin
