// The defined-area tag of a grid file, for the commands that use it.
#ifndef DRAVIN_TOOL_DEFINED_AREA_H
#define DRAVIN_TOOL_DEFINED_AREA_H

#include "grid_tag.h"
#include "offset_grid.h"

namespace tool {

// The tag in the header of a grid the tool loaded: true and the tag when
// it carries one.
bool readDefinedArea(const dravin::OffsetGrid &grid, dravin::GridTag *tag);

// The tag's two systems in the order GPS, then Mas.
const char *gpsSystem(const dravin::GridTag &tag);
const char *masSystem(const dravin::GridTag &tag);

}  // namespace tool

#endif
