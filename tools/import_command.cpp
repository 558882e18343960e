// dravin import: an NTv2, GeoTIFF or NADCON offset grid as a Dravin grid file,
// with the importer's own measure of how faithful the result is.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "commands.h"
#include "input_file.h"
#include "grid_import.h"
#include "options.h"
#include "output_file.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kName[] = "import";

enum Option { kRetiredS, kSubdivisions, kMargin, kFill, kGps, kMaxRecords };

constexpr OptionEntry kOptions[] = {
    {kRetiredS, 's', nullptr, "S", "",
     "-s is no longer the subdivisions: write -S S or --subdivisions S (-s is convert's --skip)"},
    {kSubdivisions, 'S', "subdivisions", "S",
     "subdivisions per degree (default: the least common\n"
     "multiple of the denominators of the source's spacings\n"
     "and edges, which keeps every node; another S resamples)"},
    {kMargin, '\0', "margin", "CELLS",
     "cells beyond the source's extent on every side\n"
     "(default: 1 + the largest shift in cells)"},
    {kFill, '\0', "fill", "edge|zero",
     "what the margin holds: the value at the nearest edge\n"
     "(default), or no shift"},
    {kGps, '\0', "gps", "source|target",
     "which system of the source is GPS: its source (default;\n"
     "getMas is then the source's forward shift, and the\n"
     "exact inverse its inverse) or its target (getMas is the\n"
     "source's inverse)"},
    {kMaxRecords, '\0', "max-records", "N", "refuse grids of more records (default 200000000)"},
};

constexpr CommandHelp kHelp = {
    kName,
    "usage: dravin import IN OUT.grid [options]\n",
    "Converts an offset grid made by other software into a grid file: an NTv2\n"
    "file (.gsb; one or many subgrids, either byte order), a GeoTIFF grid of\n"
    "horizontal offsets in PROJ's layout (.tif), or a NADCON pair (IN either\n"
    "NAME.las or NAME.los; the other is read beside it), told apart by\n"
    "content.  The grid reproduces PROJ's +proj=hgridshift on the source:\n"
    "samples lie on a lattice of 1/S degree that holds every source node,\n"
    "each taking the source's bilinear value at its stored position; a margin\n"
    "of cells beyond the source's extent carries the value at the nearest\n"
    "edge.  The header's bytes 28 to 127 carry the source's extent and the\n"
    "names of its systems.\n"
    "\n"
    "After writing, the grid is loaded through the library's own checks and\n"
    "compared with the source at every source node and cell centre; the\n"
    "largest difference is reported in degrees and millimetres.  OUT.grid is\n"
    "written beside its place and renamed into it once whole.\n",
    kOptions,
    "exit status: 0 written; 1 the source can't be imported as asked (the\n"
    "message says why, and offers a smaller S where the lattice is too\n"
    "large); 2 bad arguments, or a file that can't be read or written.\n",
};

bool parseRecords(const char *text, long long *value)
{
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 1)
        return false;
    *value = v;
    return true;
}

long long fileSize(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

const char *formatName(dravin::import::SourceFormat f)
{
    switch (f) {
    case dravin::import::SourceFormat::ntv2: return "NTv2";
    case dravin::import::SourceFormat::geotiff: return "GeoTIFF";
    case dravin::import::SourceFormat::nadcon: return "NADCON";
    }
    return "";
}

}  // namespace

int runImport(int argc, char **argv)
{
    namespace imp = dravin::import;
    imp::ImportOptions options;
    ParsedArguments args;
    if (int status = 0; !takeArguments(kHelp, argc, argv, &args, &status))
        return status;
    for (const GivenOption &o : args.options) {
        const char *v = o.value;
        int n = 0;
        long long records = 0;
        switch (o.id) {
        case kSubdivisions:
            if (!parseCount(v, INT_MAX, &n) || n == 0)
                return usageError(kName, "-S needs subdivisions per degree from 1 to 2147483647");
            options.subdivisions = n;
            break;
        case kMargin:
            if (!parseCount(v, 1000000, &n))
                return usageError(kName, "--margin needs a count of cells from 0 to 1000000");
            options.marginCells = n;
            break;
        case kMaxRecords:
            if (!parseRecords(v, &records))
                return usageError(kName, "--max-records needs a positive count");
            options.maxRecords = records;
            break;
        case kFill:
            if (std::strcmp(v, "edge") != 0 && std::strcmp(v, "zero") != 0)
                return usageError(kName, "--fill is edge or zero");
            options.fill = std::strcmp(v, "edge") == 0 ? imp::Fill::edge : imp::Fill::zero;
            break;
        case kGps:
            if (std::strcmp(v, "source") != 0 && std::strcmp(v, "target") != 0)
                return usageError(kName, "--gps is source or target");
            options.gps = std::strcmp(v, "source") == 0 ? imp::GpsSide::source : imp::GpsSide::target;
            break;
        }
    }
    const std::vector<const char *> &operands = args.operands;
    if (operands.size() != 2)
        return usageError(kName, "expects a source grid and an output file");
    const char *in = operands[0];
    const char *outPath = operands[1];

    if (!checkInput(kName, in))
        return kExitTrouble;
    imp::SourceGrid source;
    if (const std::string why = imp::readSourceFile(in, &source); !why.empty()) {
        complain(kName, "%s", why.c_str());
        return kExitRefused;
    }
    imp::ImportPlan plan;
    if (const std::string why = imp::planImport(source, options, &plan); !why.empty()) {
        complain(kName, "%s: %s", in, why.c_str());
        return kExitRefused;
    }
    const std::vector<unsigned char> bytes = imp::gridFileBytes(source, options, plan);
    imp::Fidelity fidelity;
    if (const std::string why = imp::measureFidelity(source, options, bytes, &fidelity); !why.empty()) {
        complain(kName, "%s: the grid would be refused: %s", in, why.c_str());
        return kExitRefused;
    }
    if (const std::string why = writeWholeFile(outPath, bytes.data(), bytes.size()); !why.empty()) {
        complain(kName, "%s", why.c_str());
        return kExitTrouble;
    }

    const imp::Extent &e = plan.extent;
    std::printf("%s: %s, %zu subgrid%s, lon %.9g..%.9g, lat %.9g..%.9g, %s -> %s\n", in,
                formatName(source.format), source.subgrids.size(), source.subgrids.size() == 1 ? "" : "s",
                e.west, e.east, e.south, e.north, source.sourceName.c_str(), source.targetName.c_str());
    std::printf("%s: S=%d (%s), x %d..%d, y %d..%d, margin %d cells, %lld records with the extra row\n",
                outPath, plan.subdivisions,
                plan.exactLattice ? "every source node a sample" : "resampled between the source's nodes",
                plan.xMin, plan.xMax, plan.yMin, plan.yMax, plan.marginCells,
                static_cast<long long>(plan.recordCount));
    const long long sourceBytes = fileSize(in);
    std::printf("size: %zu bytes, %.1f times the source's %lld\n", bytes.size(),
                sourceBytes > 0 ? static_cast<double>(bytes.size()) / static_cast<double>(sourceBytes) : 0.0,
                sourceBytes);
    std::printf("GPS: the source's %s system; getMas is the source's %s shift\n",
                options.gps == imp::GpsSide::source ? "source" : "target",
                options.gps == imp::GpsSide::source ? "forward" : "inverse");
    std::printf("fidelity: largest difference from the source %.3g degrees (%.3g mm) over %lld nodes and "
                "cell centres, at lon %.9f lat %.9f",
                fidelity.maxDegrees, fidelity.maxMetres * 1000.0, static_cast<long long>(fidelity.points),
                fidelity.worstLon, fidelity.worstLat);
    if (fidelity.outside > 0)
        std::printf("; %lld outside the grid", static_cast<long long>(fidelity.outside));
    std::printf("\n");
    return std::fflush(stdout) == 0 ? kExitOk : kExitTrouble;
}

}  // namespace tool
