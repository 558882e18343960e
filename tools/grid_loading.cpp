/*
 * Opens a grid file, hands it to the library's loader through an fread callback, and turns the
 * outcome into null or a reason.
 */
#include "grid_loading.h"

#include <cstdint>
#include <cstdio>

#include "grid_file.h"
#include "grid_loader.h"
#include "grid_source.h"

namespace tool {
namespace {

std::size_t readFile(void *context, unsigned char *buffer, std::size_t bytes)
{
    return std::fread(buffer, 1, bytes, static_cast<std::FILE *>(context));
}

}  // namespace

const char *loadGridQuietly(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return "no file name given";
    const char *why = nullptr;
    std::int64_t size = 0;
    std::FILE *file = dravin::openGridFile(path, &size, &why);
    if (file == nullptr)
        return why;
    // The source only borrows the file, which therefore stays open until loadGrid returns and is
    // closed whether or not it loaded.
    const dravin::GridSource source = {readFile, file, size};
    const int loaded = dravin::loadGrid(source, false);
    std::fclose(file);
    return loaded ? nullptr : dravin::lastLoadFailure();
}

}  // namespace tool
