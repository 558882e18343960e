// dravin_grid_export: the facade's export (src/facade/export.cpp), the
// same as the tool's export command, with the process's signals left
// alone.  Compiled with exceptions, unlike the rest of the grid API: the
// writers build their bytes in standard containers, and every exception is
// caught here, before the C boundary.
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "dravin_grid.h"
#include "grid_facade.h"

namespace {

void putMessage(char *message, std::size_t size, const std::string &text)
{
    if (message == nullptr || size == 0)
        return;
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
}

int exportCode(dravin::Status status)
{
    switch (status) {
    case dravin::Status::ok: return DRAVIN_OK;
    case dravin::Status::unavailable: return DRAVIN_EXPORT_UNAVAILABLE;
    case dravin::Status::outOfMemory: return DRAVIN_EXPORT_OUT_OF_MEMORY;
    default: return DRAVIN_EXPORT_CANNOT_WRITE;
    }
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
        const dravin::Outcome done =
            dravin::facade::exportFile(*grid, format, path, name != nullptr ? name : "", false);
        putMessage(message, message_size, done.text);
        return exportCode(done.status);
    } catch (const std::bad_alloc &) {
        putMessage(message, message_size, "out of memory");
        return DRAVIN_EXPORT_OUT_OF_MEMORY;
    } catch (const std::exception &e) {
        putMessage(message, message_size, std::string("the export failed: ") + e.what());
        return DRAVIN_EXPORT_CANNOT_WRITE;
    } catch (...) {
        putMessage(message, message_size, "the export failed");
        return DRAVIN_EXPORT_CANNOT_WRITE;
    }
}
