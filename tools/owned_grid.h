// A grid the tool loads and owns, released when it goes.
#ifndef DRAVIN_TOOL_OWNED_GRID_H
#define DRAVIN_TOOL_OWNED_GRID_H

#include <cstddef>
#include <string>

#include "grid_loader.h"
#include "offset_grid.h"

namespace tool {

struct OwnedGrid {
    dravin::OffsetGrid grid = {};
    OwnedGrid() = default;
    OwnedGrid(const OwnedGrid &) = delete;
    OwnedGrid &operator=(const OwnedGrid &) = delete;
    ~OwnedGrid() { dravin::releaseGrid(&grid); }
};

// The text a failed load reports, as LoadFile's trace words it.
inline std::string failureText(const dravin::LoadResult &r)
{
    char text[160];
    dravin::describeLoadFailure(r, text, sizeof text);
    return text;
}

}  // namespace tool

#endif
