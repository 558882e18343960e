// A grid the tool loads and owns, released when it goes.
#ifndef DRAVIN_TOOL_OWNED_GRID_H
#define DRAVIN_TOOL_OWNED_GRID_H

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "grid_loader.h"
#include "grid_tag.h"
#include "offset_grid.h"
#include "tool_status.h"

namespace tool {

struct OwnedGrid {
    dravin::OffsetGrid grid = {};
    // The header's bytes as the load read them: bytes 28 to 127 may carry
    // an imported grid's defined area beside the grid.
    unsigned char header[dravin::kHeaderSize] = {};
    OwnedGrid() = default;
    OwnedGrid(const OwnedGrid &) = delete;
    OwnedGrid &operator=(const OwnedGrid &) = delete;
    ~OwnedGrid() { dravin::releaseGrid(&grid); }

    // The defined-area tag the header carries: true and the tag when there
    // is one.
    bool definedArea(dravin::GridTag *tag) const { return dravin::decodeGridTag(header, tag); }
};

// The text a failed load reports, as LoadFile's trace words it.
inline std::string failureText(const dravin::LoadResult &r)
{
    char text[160];
    dravin::describeLoadFailure(r, text, sizeof text);
    return text;
}

// Loads the grid at path into *owned.  False after a message with the
// reason, and the system's own for a file that can't be opened.
inline bool loadGrid(const char *command, const char *path, OwnedGrid *owned)
{
    errno = 0;
    const dravin::LoadResult loaded = dravin::loadGridFromFile(path, &owned->grid, owned->header);
    if (dravin::succeeded(loaded))
        return true;
    const int openErrno = errno;
    if (loaded.failure == DRAVIN_LOAD_CANNOT_OPEN && openErrno != 0)
        complain(command, "cannot load grid %s: %s (%s)", path, failureText(loaded).c_str(),
                 std::strerror(openErrno));
    else
        complain(command, "cannot load grid %s: %s", path, failureText(loaded).c_str());
    return false;
}

}  // namespace tool

#endif
