// Loading a grid file named by the host: LoadFile, with its trace, and the
// same load without the trace for the library's own tools.
#include <cstdio>

#include "dravin.h"
#include "grid_file.h"
#include "grid_loader.h"
#include "offset_grid.h"
#include "trace.h"

namespace dravin {
namespace {

std::size_t readFile(void *context, unsigned char *buffer, std::size_t bytes)
{
    return std::fread(buffer, 1, bytes, static_cast<std::FILE *>(context));
}

// Ends a failed load: with traced set, writes the closing message, which
// says that the old grid stays.
int refuse(bool traced)
{
    if (traced) {
        char message[192];
        std::snprintf(message, sizeof message, "\nKorvel: load failed: %s; previous grid kept",
                      lastLoadFailure());
        trace(message);
    }
    return 0;
}

int refuse(const char *why, bool traced)
{
    noteLoadFailure(why);
    return refuse(traced);
}

}  // namespace

int loadGridFile(const char *path, bool traced)
{
    if (traced) {
        if (path != nullptr)
            trace(path);
        // The old arrays are released only once the new grid is in place;
        // the message stands where the release step begins.
        if (gLoadedGrid.positions != nullptr)
            trace("\nKorvel: 1 - free");
        trace("\nKorvel: 2 - fopen_s");
    }
    if (path == nullptr || path[0] == '\0')
        return refuse("no file name given", traced);

    const char *why = nullptr;
    std::int64_t fileSize = 0;
    std::FILE *file = openGridFile(path, &fileSize, &why);
    if (file == nullptr)
        return refuse(why, traced);

    const GridSource source = {readFile, file, fileSize};
    const int loaded = loadGrid(source, traced);
    std::fclose(file);
    if (!loaded)
        return refuse(traced);
    if (traced)
        trace("\nKorvel: 3 - fclose");
    return 1;
}

}  // namespace dravin

extern "C" DRAVIN_API int DRAVIN_CALL LoadFile(const char *path)
{
    return dravin::loadGridFile(path, true);
}
