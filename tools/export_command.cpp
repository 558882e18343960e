// dravin export: a grid file written in another format for other software.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "input_file.h"
#include "defined_area.h"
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
    "degrees).  The grid must load as LoadFile would load it.  A grid made by\n"
    "dravin import carries its source's extent and the names of its systems:\n"
    "the export then covers that extent only, and names the systems.  OUT.gsb\n"
    "is written beside its place and renamed into it once whole: a failed run\n"
    "leaves a file already there as it was.  OUT.gsb '-' is standard output.\n",
    kOptions,
    "exit status: 0 written; 2 bad arguments, a grid that does not load, or\n"
    "a file that can't be written.\n",
};

// The lattice window that covers the tag's extent, and the names.
dravin::Ntv2Window definedWindow(const dravin::OffsetGrid &g, const dravin::GridTag &tag)
{
    dravin::Ntv2Window w;
    if (gpsSystem(tag)[0] != '\0')
        w.from = gpsSystem(tag);
    if (masSystem(tag)[0] != '\0')
        w.to = masSystem(tag);
    const double s = g.subdivisions;
    const dravin::Ntv2Extent all = dravin::ntv2Extent(g);
    // Lattice lines within a millionth of a cell of an edge count as on it.
    const long long c0 = static_cast<long long>(std::floor((tag.west - g.xMin) * s + 1e-6));
    const long long c1 = static_cast<long long>(std::ceil((tag.east - g.xMin) * s - 1e-6));
    const long long r0 = static_cast<long long>(std::floor((tag.south - g.yMin) * s + 1e-6));
    const long long r1 = static_cast<long long>(std::ceil((tag.north - g.yMin) * s - 1e-6));
    if (c0 >= 0 && r0 >= 0 && c1 < all.columns && r1 < all.rows && c1 > c0 && r1 > r0) {
        w.firstColumn = c0;
        w.columns = c1 - c0 + 1;
        w.firstRow = r0;
        w.rows = r1 - r0 + 1;
    }
    return w;
}

}  // namespace

int runExport(int argc, char **argv)
{
    ParsedArguments args;
    if (int status = 0; !takeArguments(kHelp, argc, argv, &args, &status))
        return status;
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
    if (!checkGridInput(kName, operands[0]) || !loadGrid(kName, operands[0], &owned))
        return kExitTrouble;
    // An imported grid goes out with its systems' names and over the
    // source's extent only, not its margins.
    dravin::Ntv2Window window;
    dravin::GridTag tag;
    if (readDefinedArea(owned.grid, &tag))
        window = definedWindow(owned.grid, tag);
    const std::vector<unsigned char> bytes = dravin::ntv2Bytes(owned.grid, window);
    const std::string why = writeWholeFile(operands[1], bytes.data(), bytes.size());
    if (!why.empty()) {
        complain(kName, "%s", why.c_str());
        return kExitTrouble;
    }
    return kExitOk;
}

}  // namespace tool
