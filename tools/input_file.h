// The one rule for a file a command reads: what it must be, and what is
// said when it is not.  Every command checks its inputs with it, so a
// directory or a missing file gets the same message and exit status 2
// whichever command was given it.
#ifndef DRAVIN_TOOL_INPUT_FILE_H
#define DRAVIN_TOOL_INPUT_FILE_H

#include "grid_facade.h"

namespace tool {

// True when path can be opened for reading and is no directory (a regular
// file, or a device or pipe).  Else false after "cannot open PATH: REASON"
// or "cannot read PATH: Is a directory", with the system's reason.
bool checkInput(const char *command, const char *path);

// The source format (dravin_source_format's name) of a regular file the
// tool imports instead of opening it as a grid, by its first bytes; null
// for none.
const char *importableFormat(const char *path);

// checkInput for a grid file, and the importable formats refused with
// "PATH is a source grid in NTv2 format: make a grid of it with dravin
// import".
bool checkGridInput(const char *command, const char *path);

// The words of a grid that does not load, the same for every command:
// "cannot load grid PATH: " and the facade's failureText.
void reportLoadFailure(const char *command, const char *path, const dravin::facade::LoadFailure &why);

// checkGridInput, then the grid opened; null after the message.
dravin::facade::GridHandle openGrid(const char *command, const char *path);

}  // namespace tool

#endif
