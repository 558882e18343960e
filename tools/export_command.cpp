// dravin export: a grid file written in another format for other software.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "grid_facade.h"
#include "input_file.h"
#include "options.h"
#include "platform.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kName[] = "export";

// These ids sit in kOptions and come back as GivenOption::id, which is what runExport compares.
enum Option { kNtv2, kGeoTiff };

// Both are bare flags: the value placeholder is null, so the GRID that follows one on the command
// line is an operand, not its value.
constexpr OptionEntry kOptions[] = {
    {kNtv2, '\0', "ntv2", nullptr, "an NTv2 grid shift file (.gsb)"},
    {kGeoTiff, '\0', "geotiff", nullptr, "a GeoTIFF horizontal offset grid in PROJ's layout (.tif)"},
};

constexpr CommandHelp kHelp = {
    kName,
    "usage: dravin export --ntv2 GRID OUT.gsb\n"
    "       dravin export --geotiff GRID OUT.tif\n",
    "Writes the grid in a format that PROJ (+proj=hgridshift +grids=OUT),\n"
    "GDAL, and for GeoTIFF proj4js read, on the nominal lattice of 1/S degree\n"
    "from the lower bounds, the shifts as float32 arc-seconds.  NTv2: one\n"
    "subgrid, little-endian, longitudes positive west, accuracies zero.\n"
    "GeoTIFF: one image, the bands latitude_offset then longitude_offset\n"
    "(positive east), PixelIsPoint, DEFLATE, TYPE=HORIZONTAL_OFFSET, the\n"
    "grid's name (GRID's without its extension), its area of use and its\n"
    "systems.  Bilinear interpolation of the export gives the library's\n"
    "conversions to within what float32 shifts hold (about 1e-10 degrees).\n"
    "The grid must load as LoadFile would load it.  The export covers every\n"
    "node the lookup reads; a grid made by dravin import carries its\n"
    "source's extent and the names of its systems: the export then covers\n"
    "that extent only, and names the systems.  OUT is written beside its\n"
    "place and renamed into it once whole: a failed run leaves a file already\n"
    "there as it was.  OUT '-' is standard output.\n",
    kOptions,
    "exit status: 0 written; 2 bad arguments, a grid that does not load, or\n"
    "a file that can't be written.\n",
};

// The grid's name in the GeoTIFF metadata: its file's, without folders and
// extension.
std::string gridName(const char *path)
{
    std::string name = path;
    const std::size_t slash = name.find_last_of("/\\");
    // Folders go before the extension, or a dot in a folder's name would be taken for the
    // extension's: "/a.b/grid" must give "grid", not "a".
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot in first place is kept, so ".grid" stays whole. Just the last extension goes:
    // "area.v2.grid" gives "area.v2".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    // Empty when the path is empty or ends in a separator; the fixed name keeps the metadata from
    // being blank.
    return name.empty() ? "dravin" : name;
}

}  // namespace

int runExport(int argc, char **argv)
{
    ParsedArguments args;
    if (int status = 0; !takeArguments(kHelp, argc, argv, &args, &status))
        return status;
    if (args.options.empty())
        return usageError(kName, "no format given (--ntv2 or --geotiff)");
    // The emptiness test above is what makes front() valid.
    const int format = args.options.front().id;
    // The same flag given twice passes; --ntv2 with --geotiff is refused, in either order.
    for (const GivenOption &o : args.options)
        if (o.id != format)
            return usageError(kName, "give one format");
    const std::vector<const char *> &operands = args.operands;
    if (operands.size() != 2)
        return usageError(kName, "expects a grid file and an output file");

    // "-" means standard output, so it isn't compared as a path. For the others the test comes
    // before the grid is opened, so that an export can't replace the grid it reads.
    if (std::strcmp(operands[1], "-") != 0 && sameFile(operands[0], operands[1])) {
        complain(kName, "%s is both the grid and the output", operands[0]);
        return kExitTrouble;
    }
    const dravin::facade::GridHandle grid = openGrid(kName, operands[0]);
    if (grid == nullptr)
        return kExitTrouble;
    // Whatever isn't kNtv2 goes out as GeoTIFF, so a new Option needs a case of its own here.
    const dravin::Outcome written =
        dravin::facade::exportFile(*grid, format == kNtv2 ? DRAVIN_EXPORT_NTV2 : DRAVIN_EXPORT_GEOTIFF, operands[1],
                                   gridName(operands[0]), true);
    if (!written.ok()) {
        complain(kName, "%s", written.text.c_str());
        return kExitTrouble;
    }
    return kExitOk;
}

}  // namespace tool
