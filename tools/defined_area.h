// The defined-area tag of a grid file, for the commands that use it.
#ifndef DRAVIN_TOOL_DEFINED_AREA_H
#define DRAVIN_TOOL_DEFINED_AREA_H

#include "grid_tag.h"

namespace tool {

// Reads the header of the grid file at path: true and the tag when it
// carries one; false for a file without (or one that can't be read).
bool readDefinedArea(const char *path, dravin::GridTag *tag);

// The tag's two systems in the order GPS, then Mas.
const char *gpsSystem(const dravin::GridTag &tag);
const char *masSystem(const dravin::GridTag &tag);

}  // namespace tool

#endif
