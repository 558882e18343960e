// Loading the grid a subcommand works on, without the library's trace text.
#ifndef DRAVIN_TOOL_GRID_LOADING_H
#define DRAVIN_TOOL_GRID_LOADING_H

namespace tool {

// Loads path as the process's grid through the same checks as LoadFile.
// Returns null on success, else the library's reason for refusing it.
const char *loadGridQuietly(const char *path);

}  // namespace tool

#endif
