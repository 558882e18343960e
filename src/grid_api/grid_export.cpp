// dravin_grid_export: the format writers of src/formats through the one
// atomic output writer, as the tool's export command uses them.  Compiled
// with exceptions, unlike the rest of the grid API: the writers build
// their bytes in standard containers, and an allocation failure is caught
// here, before the C boundary.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dravin_grid.h"
#include "export_window.h"
#include "geotiff_writer.h"
#include "grid_object.h"
#include "ntv2_writer.h"
#include "output_file.h"

namespace {

void putMessage(char *message, std::size_t size, const std::string &text)
{
    if (message == nullptr || size == 0)
        return;
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
}

int exportGrid(const DravinGrid *grid, int format, const char *path, const char *name, std::string *why)
{
    const dravin::ExportWindow window = dravin::exportWindow(grid->grid, grid->hasArea ? &grid->area : nullptr);
    std::vector<unsigned char> bytes;
    if (format == DRAVIN_EXPORT_NTV2) {
        bytes = dravin::ntv2Bytes(grid->grid, window);
    } else {
        if (!dravin::geotiffWriterAvailable()) {
            *why = "this build writes no GeoTIFF files (built without libtiff)";
            return DRAVIN_EXPORT_UNAVAILABLE;
        }
        *why = dravin::geotiffBytes(grid->grid, window, name != nullptr && name[0] != '\0' ? name : "dravin",
                                    &bytes);
        if (!why->empty())
            return why->find("out of memory") != std::string::npos ? DRAVIN_EXPORT_OUT_OF_MEMORY
                                                                   : DRAVIN_EXPORT_CANNOT_WRITE;
    }
    dravin::OutputFile file(dravin::OutputFile::Signals::untouched);
    if (file.open(path) && file.write(bytes.data(), bytes.size()) && file.commit())
        return DRAVIN_OK;
    *why = file.error();
    return DRAVIN_EXPORT_CANNOT_WRITE;
}

}  // namespace

extern "C" DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_export(const DravinGrid *grid, int format,
                                                                   const char *path, const char *name,
                                                                   char *message, std::size_t message_size)
{
    putMessage(message, message_size, "");
    if (grid == nullptr || path == nullptr || path[0] == '\0' ||
        (format != DRAVIN_EXPORT_NTV2 && format != DRAVIN_EXPORT_GEOTIFF)) {
        putMessage(message, message_size, "bad argument");
        return DRAVIN_BAD_ARGUMENT;
    }
    try {
        std::string why;
        const int status = exportGrid(grid, format, path, name, &why);
        putMessage(message, message_size, why);
        return status;
    } catch (const std::bad_alloc &) {
        putMessage(message, message_size, "out of memory");
        return DRAVIN_EXPORT_OUT_OF_MEMORY;
    } catch (...) {
        putMessage(message, message_size, "the export failed");
        return DRAVIN_EXPORT_CANNOT_WRITE;
    }
}
