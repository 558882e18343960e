// A grid's two systems as the tool names them.  Which one a text names is
// the grid API's dravin_grid_system_side.
#ifndef DRAVIN_TOOL_SYSTEM_NAMES_H
#define DRAVIN_TOOL_SYSTEM_NAMES_H

#include <string>

namespace tool {

// "NAME (EPSG:n)", "NAME", "EPSG:n", or "" for a system neither named nor
// coded.
std::string systemLabel(const char *name, int epsg);

}  // namespace tool

#endif
