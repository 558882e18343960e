// dravin export: a grid file written in another format for other software.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "ntv2_writer.h"
#include "options.h"
#include "output_file.h"
#include "owned_grid.h"
#include "platform.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kName[] = "export";

enum Option { kNtv2 };

constexpr OptionEntry kOptions[] = {
    {kNtv2, '\0', "ntv2", nullptr, "an NTv2 grid shift file (the only format)"},
};

constexpr CommandHelp kHelp = {
    kName,
    "usage: dravin export --ntv2 GRID OUT.gsb\n",
    "Writes the grid as an NTv2 grid shift file with one subgrid, which\n"
    "PROJ (+proj=hgridshift +grids=OUT.gsb) and GDAL read: little-endian\n"
    "records, extents in arc-seconds with longitudes positive west, the\n"
    "shifts as float32 arc-seconds, accuracies zero.  It covers every column\n"
    "of the rows the lookup reads, on the nominal lattice of 1/S degree from\n"
    "the lower bounds.  Bilinear interpolation of the export gives the\n"
    "library's conversions to within what float32 shifts hold (about 1e-10\n"
    "degrees).  The grid must load as LoadFile would load it.  OUT.gsb is\n"
    "written beside its place and renamed into it once whole: a failed run\n"
    "leaves a file already there as it was.  OUT.gsb '-' is standard output.\n",
    kOptions,
    "exit status: 0 written; 2 bad arguments, a grid that does not load, or\n"
    "a file that can't be written.\n",
};

}  // namespace

int runExport(int argc, char **argv)
{
    const ParsedArguments args = parseArguments(kOptions, argc, argv);
    if (args.help)
        return showHelp(kHelp);
    if (!args.error.empty())
        return usageError(kName, args.error.c_str());
    if (args.options.empty())
        return usageError(kName, "no format given (--ntv2)");
    const std::vector<const char *> &operands = args.operands;
    if (operands.size() != 2)
        return usageError(kName, "expects a grid file and an output file");

    if (std::strcmp(operands[1], "-") != 0 && sameFile(operands[0], operands[1])) {
        complain(kName, "%s is both the grid and the output", operands[0]);
        return kExitTrouble;
    }
    OwnedGrid owned;
    if (!loadGrid(kName, operands[0], &owned))
        return kExitTrouble;
    const std::vector<unsigned char> bytes = dravin::ntv2Bytes(owned.grid);
    setBinaryMode(stdout);
    const std::string why = writeWholeFile(operands[1], bytes.data(), bytes.size());
    if (!why.empty()) {
        complain(kName, "%s", why.c_str());
        return kExitTrouble;
    }
    return kExitOk;
}

}  // namespace tool
