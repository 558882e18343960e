// dravin export: a grid file written in another format for other software.
#include <cstdio>
#include <string>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "ntv2_writer.h"
#include "owned_grid.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kHelp[] =
    "usage: dravin export --ntv2 GRID OUT.gsb\n"
    "\n"
    "Writes the grid as an NTv2 grid shift file with one subgrid, which\n"
    "PROJ (+proj=hgridshift +grids=OUT.gsb) and GDAL read: little-endian\n"
    "records, extents in arc-seconds with longitudes positive west, the\n"
    "shifts as float32 arc-seconds, accuracies zero.  It covers every column\n"
    "of the rows the lookup reads, on the nominal lattice of 1/S degree from\n"
    "the lower bounds.  Bilinear interpolation of the export gives the\n"
    "library's conversions to within what float32 shifts hold (about 1e-10\n"
    "degrees).  The grid must load as LoadFile would load it.\n"
    "\n"
    "exit status: 0 written; 2 bad arguments, a grid that does not load, or\n"
    "a file that can't be written.\n";

const char kName[] = "export";

int usage(const char *what)
{
    complain(kName, "%s (see dravin export --help)", what);
    return kExitTrouble;
}

}  // namespace

int runExport(int argc, char **argv)
{
    bool ntv2 = false;
    std::vector<const char *> operands;
    Arguments args(argc, argv);
    while (args.next()) {
        if (!args.isOption()) {
            operands.push_back(args.c_str());
            continue;
        }
        if (isHelp(args.text()))
            return showHelp(kHelp);
        if (args.text() == "--ntv2")
            ntv2 = true;
        else
            return usage("unknown option");
    }
    if (!ntv2)
        return usage("no format given (--ntv2)");
    if (operands.size() != 2)
        return usage("usage: dravin export --ntv2 GRID OUT.gsb");

    OwnedGrid owned;
    const dravin::LoadResult loaded = dravin::loadGridFromFile(operands[0], &owned.grid);
    if (!dravin::succeeded(loaded)) {
        complain(kName, "%s: %s", operands[0], failureText(loaded).c_str());
        return kExitTrouble;
    }
    const std::string why = dravin::writeNtv2File(owned.grid, operands[1]);
    if (!why.empty()) {
        complain(kName, "%s", why.c_str());
        return kExitTrouble;
    }
    return kExitOk;
}

}  // namespace tool
