#include "grid_file.h"

#include <sys/stat.h>

namespace dravin {

std::FILE *openGridFile(const char *path, std::int64_t *size, DravinLoadFailure *failure)
{
    // Looked at before opening: opening a FIFO for reading would block.
    struct stat st;
    if (::stat(path, &st) != 0) {
        *failure = DRAVIN_LOAD_CANNOT_OPEN;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        *failure = DRAVIN_LOAD_NOT_REGULAR_FILE;
        return nullptr;
    }
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr) {
        *failure = DRAVIN_LOAD_CANNOT_OPEN;
        return nullptr;
    }
    // The size that counts is that of the file actually opened.
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        *failure = DRAVIN_LOAD_NOT_REGULAR_FILE;
        return nullptr;
    }
    *size = static_cast<std::int64_t>(st.st_size);
    return file;
}

}  // namespace dravin
