// `dravin`: converts coordinate files, inspects grid files and makes them.
// The first argument names the subcommand; the table below maps it to the
// function in that subcommand's own file.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "commands.h"
#include "platform.h"
#include "tool_status.h"

namespace {

// Usage, help and dispatch all read this table, so a new row is enough to add a command. Rows are
// listed in this order, and names longer than nine characters would break the usage's column.
constexpr tool::Command kCommands[] = {
    {"convert", "convert points between GPS and Mas on a grid", tool::runConvert},
    {"info", "show a grid file's contents and whether it loads", tool::runInfo},
    {"make", "build a grid file from a table of samples", tool::runMake},
    {"export", "write a grid as an NTv2 or GeoTIFF file for PROJ and GDAL", tool::runExport},
    {"import", "make a grid file from an NTv2, GeoTIFF, NADCON, NTv1 or CTable2 offset grid", tool::runImport},
};

void printUsage(std::FILE *out)
{
    std::fprintf(out,
                 "usage: dravin COMMAND [ARGUMENTS]\n"
                 "       dravin COMMAND --help   (or dravin help COMMAND)\n"
                 "       dravin --version\n"
                 "\n"
                 "Converts coordinates between GPS degrees and the Mas system by\n"
                 "interpolating a grid of offsets, and inspects and builds grid files.\n"
                 "\n"
                 "commands:\n");
    for (const tool::Command &c : kCommands)
        std::fprintf(out, "  %-9s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\n"
                 "exit status: 0 done; 1 some input refused (bad lines, points outside\n"
                 "the grid with --outside, a grid that would be refused, a table that\n"
                 "can't make a grid, a source that can't be imported as asked); 2 bad\n"
                 "arguments, a grid that does not load, or a file that can't be read\n"
                 "or written; 3 (info) a grid that loads but looks damaged.\n");
}

int dispatch(int argc, char **argv)
{
    // With no command the usage is an error message: it goes to stderr and the status is failure.
    if (argc < 2) {
        printUsage(stderr);
        return tool::kExitTrouble;
    }
    const char *name = argv[1];
    // "dravin help COMMAND" is "dravin COMMAND --help".
    if (std::strcmp(name, "help") == 0 && argc == 3) {
        // The command takes a mutable char **, so the option is a local array rather than a string
        // literal. The list ends in a null pointer as argv does, and the count of 1 leaves that
        // out.
        char helpOption[] = "--help";
        char *helpArguments[] = {helpOption, nullptr};
        for (const tool::Command &c : kCommands)
            if (std::strcmp(argv[2], c.name) == 0)
                return c.run(1, helpArguments);
        std::fprintf(stderr, "dravin: unknown command '%s' (try dravin --help)\n", argv[2]);
        return tool::kExitTrouble;
    }
    // "help" arrives here unless exactly one word follows it; that case has returned above.
    if (std::strcmp(name, "-h") == 0 || std::strcmp(name, "--help") == 0 || std::strcmp(name, "help") == 0) {
        printUsage(stdout);
        // The flush brings out a failed write, so help sent to a full disk does not report
        // success.
        return std::fflush(stdout) == 0 ? tool::kExitOk : tool::kExitTrouble;
    }
    if (std::strcmp(name, "-V") == 0 || std::strcmp(name, "--version") == 0) {
        std::printf("dravin %s\n", DRAVIN_VERSION);
        return std::fflush(stdout) == 0 ? tool::kExitOk : tool::kExitTrouble;
    }
    for (const tool::Command &c : kCommands) {
        // The program and command names are dropped: "dravin info --max-shift 2 g" has an argc of
        // 5, and runInfo gets 3 arguments starting at "--max-shift".
        if (std::strcmp(name, c.name) == 0)
            return c.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "dravin: unknown command '%s' (try dravin --help)\n", name);
    return tool::kExitTrouble;
}

}  // namespace

int main(int argc, char **argv)
{
    // Bytes in and out as on Linux, on every command: no CR added before
    // LF, none taken away, no end of input at a Ctrl-Z.
    tool::setBinaryMode(stdin);
    // The modes are set before dispatch, ahead of any reading or writing on these streams.
    tool::setBinaryMode(stdout);
    tool::setBinaryMode(stderr);
    // An exception that left main would end the program through std::terminate, without a proper
    // exit status. Each handler prints one line and falls through to the return below. bad_alloc
    // derives from std::exception, so its handler must stand first.
    try {
        return dispatch(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("dravin: out of memory\n", stderr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dravin: %s\n", e.what());
    } catch (...) {
        std::fputs("dravin: unexpected failure\n", stderr);
    }
    return tool::kExitTrouble;
}
