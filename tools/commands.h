// The subcommands of `dravin`.  Each lives in its own <name>_command.cpp and
// takes the arguments after its name; main.cpp lists them in one table.
#ifndef DRAVIN_TOOL_COMMANDS_H
#define DRAVIN_TOOL_COMMANDS_H

namespace tool {

// Returns the exit status.  argv holds argc arguments after the name.
using CommandFunction = int (*)(int argc, char **argv);

struct Command {
    const char *name;
    const char *summary;  // one line for `dravin --help`
    CommandFunction run;
};

int runConvert(int argc, char **argv);
int runInfo(int argc, char **argv);
int runMake(int argc, char **argv);
int runExport(int argc, char **argv);
int runImport(int argc, char **argv);

}  // namespace tool

#endif
