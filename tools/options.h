// A command's options as a table, and the one parser every command uses.
#ifndef DRAVIN_TOOL_OPTIONS_H
#define DRAVIN_TOOL_OPTIONS_H

#include <span>
#include <string>
#include <vector>

namespace tool {

// One option of a command.  id is the command's own number for it.
struct OptionEntry {
    int id;
    char shortName;         // '\0' when there is none
    const char *longName;   // without the dashes; null when there is none
    const char *valueName;  // null: a flag; else the name shown in the help
    const char *help;       // may hold '\n' for further lines
    // An old spelling whose meaning changed: given, it is refused with
    // this message, never read as something else; not shown in the help.
    const char *retired = nullptr;
};

struct GivenOption {
    int id;
    const char *value;  // null for a flag
};

// What a command was given: options in the order given, then operands.
struct ParsedArguments {
    std::vector<GivenOption> options;
    std::vector<const char *> operands;
    bool help = false;    // -h or --help
    std::string error;    // set when the arguments can't be taken
};

// Accepts "-d 9", "-d9", "--grid PATH", "--grid=PATH", flags grouped as in
// "-Ie X" (a value option ends the group), "-h" and "--help" always.
// Options and operands may mix; "--" ends the options, "-" alone is an
// operand (standard input), and so is a negative number such as -12.5.
ParsedArguments parseArguments(std::span<const OptionEntry> options, int argc, char **argv);

// A command's help: its usage lines and description, the options from its
// table, then the closing text.
struct CommandHelp {
    const char *name;
    const char *usage;        // whole lines, each ending in '\n'
    const char *description;  // whole lines, may be empty
    std::span<const OptionEntry> options;
    const char *closing;      // whole lines, may be empty
};

// Writes the help to standard output; returns the exit status, 2 when it
// could not be written.
int showHelp(const CommandHelp &help);

// Parses a command's arguments against the options of its help: true when
// the command goes on with *args; false, with the exit status in *status,
// once the help was asked for (and shown) or the arguments were refused.
bool takeArguments(const CommandHelp &help, int argc, char **argv, ParsedArguments *args, int *status);

// Reports a usage error once, with the command's name and a pointer to its
// help; returns the exit status for bad arguments.
int usageError(const char *command, const char *message);

// Parses a whole argument as an int from 0 to limit.
bool parseCount(const char *text, int limit, int *value);

}  // namespace tool

#endif
