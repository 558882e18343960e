/*
 * Writes a byte vector to a path in one pass, reporting a failure to create, write or close it
 * under the command's name.
 */
#include "grid_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "line_blocks.h"
#include "tool_status.h"

namespace tool {

int writeGridFile(const char *command, const char *path, const std::vector<unsigned char> &bytes)
{
    std::FILE *out = std::fopen(path, "wb");
    if (out == nullptr) {
        complain(command, "cannot create %s: %s", path, std::strerror(errno));
        return kExitTrouble;
    }
    const bool wrote = writeAll(out, reinterpret_cast<const char *>(bytes.data()), bytes.size());
    // Saved because fclose may change errno; the message below uses it when the write failed
    // first.
    const int writeErrno = errno;
    // fclose comes first in the test so that it runs even after a failed write.
    if (std::fclose(out) != 0 || !wrote) {
        complain(command, "cannot write %s: %s", path, std::strerror(wrote ? errno : writeErrno));
        // A partial grid file is not left behind; a device is left alone.
        struct stat st;
        if (::stat(path, &st) == 0 && S_ISREG(st.st_mode))
            std::remove(path);
        return kExitTrouble;
    }
    return kExitOk;
}

}  // namespace tool
