// Writing a finished grid file for the commands that make one.
#ifndef DRAVIN_TOOL_GRID_OUTPUT_H
#define DRAVIN_TOOL_GRID_OUTPUT_H

#include <vector>

namespace tool {

// Writes bytes to path whole.  On a failure it says so as the command
// named and removes what it wrote of a regular file (a device is left
// alone).  Returns the exit status: 0, or 2 after a message.
int writeGridFile(const char *command, const char *path, const std::vector<unsigned char> &bytes);

}  // namespace tool

#endif
