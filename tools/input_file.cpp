/*
 * Checks the files a command is given and opens grids, with a message for each failure. The checks
 * build on one another: openGrid calls checkGridInput, which calls checkInput and then looks at
 * the first bytes for an importable format. Each check closes the file again, so the caller opens
 * it anew by path.
 */
#include "input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dravin_grid.h"
#include "platform.h"
#include "tool_status.h"

namespace tool {

bool checkInput(const char *command, const char *path)
{
    // On Linux fopen opens a directory for reading without complaint, so this test has to come
    // first.
    if (fileKind(path) == FileKind::directory) {
        complain(command, "cannot read %s: %s", path, std::strerror(EISDIR));
        return false;
    }
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
        complain(command, "cannot open %s: %s", path, std::strerror(errno));
        return false;
    }
    std::fclose(f);
    return true;
}

const char *importableFormat(const char *path)
{
    // Bytes taken from a pipe would be lost to the later open.
    if (fileKind(path) != FileKind::regular)
        return nullptr;
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
        return nullptr;
    unsigned char first[DRAVIN_SOURCE_FORMAT_BYTES];
    const std::size_t n = std::fread(first, 1, sizeof first, f);
    std::fclose(f);
    return dravin_source_format(first, n);
}

bool checkGridInput(const char *command, const char *path)
{
    if (!checkInput(command, path))
        return false;
    if (const char *format = importableFormat(path)) {
        complain(command, "%s is a source grid in %s format: make a grid of it with dravin import", path, format);
        return false;
    }
    return true;
}

void reportLoadFailure(const char *command, const char *path, const dravin::facade::LoadFailure &why)
{
    complain(command, "cannot load grid %s: %s", path, dravin::facade::failureText(why).c_str());
}

dravin::facade::GridHandle openGrid(const char *command, const char *path)
{
    if (!checkGridInput(command, path))
        return nullptr;
    dravin::facade::LoadFailure why;
    dravin::facade::GridHandle grid(dravin::facade::openGrid(path, &why));
    if (grid == nullptr)
        reportLoadFailure(command, path, why);
    return grid;
}

}  // namespace tool
