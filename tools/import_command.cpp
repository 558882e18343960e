// dravin import: an NTv2, GeoTIFF, NADCON, NTv1 or CTable2 offset grid as a Dravin grid file,
// with the importer's own measure of how faithful the result is, through
// the importer's one call (dravin_import.h).
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands.h"
#include "dravin_grid.h"
#include "dravin_import.h"
#include "input_file.h"
#include "options.h"
#include "system_names.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kName[] = "import";

enum Option { kRetiredS, kSubdivisions, kMargin, kFill, kGps, kGpsCrs, kMasCrs, kMaxRecords, kMaxError };

// The first field of each entry is the id that runImport switches on, and the default each text
// describes applies when the option is absent.
constexpr OptionEntry kOptions[] = {
    {kRetiredS, 's', nullptr, "S", "",
     "-s is no longer the subdivisions: write -S S or --subdivisions S (-s is convert's --skip)"},
    {kSubdivisions, 'S', "subdivisions", "S",
     "subdivisions per degree (default: the least common\n"
     "multiple of the denominators of the source's spacings\n"
     "and edges, which keeps every node; another S resamples)"},
    {kMargin, '\0', "margin", "CELLS",
     "cells beyond the source's extent on every side\n"
     "(default: 1 + the largest shift in cells, twice that\n"
     "with the taper)"},
    {kFill, '\0', "fill", "taper|edge|zero",
     "what the frame holds beyond the source's extent: the\n"
     "value at the nearest edge over half the margin, then\n"
     "falling to no shift at the margin's end, and none\n"
     "beyond (taper, the default); the value at the nearest\n"
     "edge over the whole frame (edge); no shift (zero)"},
    {kGps, '\0', "gps", "source|target",
     "which system of the source is GPS: its source (default;\n"
     "getMas is then the source's forward shift, and the\n"
     "exact inverse its inverse) or its target (getMas is the\n"
     "source's inverse)"},
    {kGpsCrs, '\0', "gps-crs", "EPSG:N",
     "the GPS system's EPSG code, which the grid records\n"
     "(default: the source's, else PROJ's database's for the\n"
     "source's file name)"},
    {kMasCrs, '\0', "mas-crs", "EPSG:N", "the Mas system's EPSG code, likewise"},
    {kMaxRecords, '\0', "max-records", "N",
     "refuse grids of more records (default: the smaller of\n"
     "200000000 and the larger of 1000000 and 32 times the\n"
     "source's bytes); a GeoTIFF's samples may then decode to\n"
     "24 N bytes, beyond 64 times its size and 1 MiB"},
    {kMaxError, '\0', "max-error", "MM",
     "refuse a grid that departs from the source by more than\n"
     "MM millimetres at a node or cell centre (default 1)"},
};

constexpr CommandHelp kHelp = {
    kName,
    "usage: dravin import IN OUT.grid [options]\n",
    "Converts an offset grid made by other software into a grid file: an NTv2\n"
    "file (.gsb; one or many subgrids, either byte order), a GeoTIFF grid of\n"
    "horizontal offsets in PROJ's layout (.tif), a NADCON pair (IN either\n"
    "NAME.las or NAME.los; the other is read beside it), an NTv1 file (.dat)\n"
    "or a CTable2 file (PROJ's binary grids), told apart by content.\n"
    "The grid reproduces PROJ's +proj=hgridshift on the source:\n"
    "samples lie on a lattice of 1/S degree that holds every source node,\n"
    "each taking the source's bilinear value at its stored position.  The\n"
    "header's bytes 28 to 127 carry the source's extent (the grid's defined\n"
    "area) and the names of its systems: the tool and the grid API pass a\n"
    "point outside that extent through unchanged.  The frame around it, out\n"
    "to whole degrees, is for a host calling getMas itself: a margin of cells\n"
    "holds the nearest edge's shift, then tapers to none (--fill).\n"
    "\n"
    "As it is written, the grid is loaded through the library's own checks and\n"
    "compared with the source at every source node and cell centre; the\n"
    "largest difference is reported in degrees and millimetres, and a grid\n"
    "beyond --max-error is not kept.  OUT.grid is written beside its place\n"
    "and renamed into it once whole and measured.\n",
    kOptions,
    "exit status: 0 written; 1 the source can't be imported as asked (the\n"
    "message says why, and offers a smaller S where the lattice is too\n"
    "large), and nothing is written; 2 bad arguments, a file that can't be\n"
    "read or written, or no memory for a grid within the limits.\n",
};

// Takes a whole decimal number from 1 up to what long long holds. On failure *value keeps what it
// had.
bool parseRecords(const char *text, long long *value)
{
    char *end = nullptr;
    // strtoll leaves errno alone on success, so an old error would otherwise look like an
    // overflow.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // end == text catches text with no digits, *end catches a tail as in "12k", and errno catches
    // a number too large, such as 99999999999999999999.
    if (errno != 0 || end == text || *end != '\0' || v < 1)
        return false;
    *value = v;
    return true;
}

// Reads millimetres and gives metres, the unit of the import options: "2.5" gives 0.0025. On
// failure *metres is left as it was.
bool parseMillimetres(const char *text, double *metres)
{
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    // The comparisons are negated so that "nan", for which both are false, is refused along with
    // zero and negative numbers. The upper bound also refuses "inf".
    if (errno != 0 || end == text || *end != '\0' || !(v > 0) || !(v < 1e12))
        return false;
    *metres = v / 1000.0;
    return true;
}

// The report, on standard output; false when it can't be written.
bool printReport(const char *in, const char *outPath, const DravinImportReport &r, const DravinImportOptions &o)
{
    const int gps = o.gps;
    // Either label may come back empty when the report has nothing to name the system by. The
    // lines below then use "unnamed" or a description instead.
    const std::string source = systemLabel(r.source_system, r.source_epsg);
    const std::string target = systemLabel(r.target_system, r.target_epsg);
    std::printf("%s: %s, %d subgrid%s, lon %.9g..%.9g, lat %.9g..%.9g", in, r.format, r.subgrids,
                r.subgrids == 1 ? "" : "s", r.west, r.east, r.south, r.north);
    // The arrow is printed when at least one side has a label; with neither, the line ends after
    // the extent.
    if (!source.empty() || !target.empty())
        std::printf(", %s -> %s", !source.empty() ? source.c_str() : "unnamed", !target.empty() ? target.c_str() : "unnamed");
    std::printf("\n");
    // A count above zero means the output is a grid set. S, the whole-degree bounds and the margin
    // belong to a single grid, so a set's report leaves them out.
    if (r.set_members > 0)
        std::printf("%s: a grid set of %d members, each on its subgrid's own lattice (the subgrids can't share "
                    "one faithfully), %lld records; a point takes the finest member that holds it, and passes "
                    "through outside them all\n",
                    outPath, r.set_members, r.record_count);
    else
        std::printf("%s: S=%d (%s), x %d..%d, y %d..%d, %lld records with the extra row\n", outPath,
                    r.subdivisions,
                    r.exact_lattice ? "every source node a sample" : "resampled between the source's nodes",
                    r.x_min, r.x_max, r.y_min, r.y_max, r.record_count);
    // Members have no margin: a point beyond them all passes through.
    if (r.set_members == 0 && o.fill == DRAVIN_IMPORT_FILL_TAPER)
        std::printf("margin: %d cells beyond the extent, the edge's shift over %d, tapering to none over %d; "
                    "getMas leaves a point beyond them unchanged\n",
                    r.margin_cells, r.hold_cells, r.margin_cells - r.hold_cells);
    else if (r.set_members == 0)
        std::printf("margin: %d cells beyond the extent; the frame beyond the extent holds %s\n", r.margin_cells,
                    o.fill == DRAVIN_IMPORT_FILL_EDGE ? "the nearest edge's shift" : "no shift");
    // 3000000 bytes made from 1000000 print as 3.0 times. A source size of zero prints 0.0 instead
    // of dividing by it.
    std::printf("size: %lld bytes, %.1f times the source's %lld\n", r.grid_bytes,
                r.source_bytes > 0 ? static_cast<double>(r.grid_bytes) / static_cast<double>(r.source_bytes) : 0.0,
                r.source_bytes);
    // Which coordinates go into getMas, in plain words.
    const bool gpsIsSource = gps == DRAVIN_IMPORT_GPS_SOURCE;
    // from and to follow the source's own direction, not getMas's, so the lines below swap them
    // when GPS is the target. With a source A and a target B, --gps target prints that getMas
    // takes B coordinates and gives A ones.
    const char *from = !source.empty() ? source.c_str() : "the source's source system";
    const char *to = !target.empty() ? target.c_str() : "the source's target system";
    std::printf("getMas takes %s coordinates (GPS here) and gives %s ones (Mas here): the source's %s; "
                "getGPS and convert -I go back\n",
                gpsIsSource ? from : to, gpsIsSource ? to : from, gpsIsSource ? "own shift" : "shift backwards");
    // The command for each way, by the systems' names where there are any.
    const char *gpsName = gpsIsSource ? r.source_system : r.target_system;
    // These are the bare system names, not the labels above, because they are printed as arguments
    // to type after --from. They are tested by their first character, so a missing name has to be
    // an empty string and not null.
    const char *masName = gpsIsSource ? r.target_system : r.source_system;
    // Without a name the command is printed with no --from. With a GPS system P and a Mas system Q
    // the two commands read "dravin convert --from P" and "dravin convert -I, or --from Q".
    std::printf("%s to %s: dravin convert%s%s; %s to %s: dravin convert -I%s%s (the exact inverse)\n",
                gpsIsSource ? from : to, gpsIsSource ? to : from, gpsName[0] != '\0' ? " --from " : "", gpsName,
                gpsIsSource ? to : from, gpsIsSource ? from : to, masName[0] != '\0' ? ", or --from " : "",
                masName);
    // The report holds metres and the text gives millimetres, so 0.0004 prints as 0.4 mm. worst_x
    // is the longitude and worst_y the latitude.
    std::printf("fidelity: largest difference from the source %.3g degrees (%.3g mm) over %lld nodes and "
                "cell centres, at lon %.9f lat %.9f",
                r.max_error_degrees, r.max_error_metres * 1000.0, r.points_compared, r.worst_x, r.worst_y);
    if (r.points_outside > 0)
        std::printf("; %lld outside the grid", r.points_outside);
    std::printf("\n");
    // Printed just for --gps target, where the source's cell lines don't stay on the new grid's
    // lattice, to explain a larger difference in the line above.
    if (!gpsIsSource)
        std::printf("(GPS on the target side: the source's cell lines move with the shift and fall inside the "
                    "grid's cells, which bend there; a larger -S narrows the bend; convert -I --exact on a grid "
                    "imported with --gps source gives the inverse as PROJ's)\n");
    // The printf results above go unchecked because the stream's error flag stays set once a write
    // fails. The flush is needed first: text still in the buffer hasn't met a full disk or a
    // closed pipe yet.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

}  // namespace

// Fills the import options from the command line, runs the import, then prints its report. Every
// argument is checked before the input is touched, so a usage error never creates or replaces the
// output.
int runImport(int argc, char **argv)
{
    DravinImportOptions options;
    // Defaults go in before the options are read, since the loop below sets just the fields whose
    // options were given.
    dravin_import_default_options(&options);
    ParsedArguments args;
    // When takeArguments returns false the command is over, and status already holds what to
    // return.
    if (int status = 0; !takeArguments(kHelp, argc, argv, &args, &status))
        return status;
    // A later entry overwrites an earlier one for the same field: with "--margin 2" and then
    // "--margin 5" in the list, 5 is used.
    for (const GivenOption &o : args.options) {
        const char *v = o.value;
        int n = 0;
        long long records = 0;
        switch (o.id) {
        case kSubdivisions:
            // parseCount is given only an upper limit, so zero needs its own test here: a lattice
            // of 1/S degree has no meaning for S = 0.
            if (!parseCount(v, INT_MAX, &n) || n == 0)
                return usageError(kName, "-S needs subdivisions per degree from 1 to 2147483647");
            options.subdivisions = n;
            break;
        case kMargin:
            // Zero is accepted, unlike for -S, and asks for no cells beyond the extent.
            if (!parseCount(v, 1000000, &n))
                return usageError(kName, "--margin needs a count of cells from 0 to 1000000");
            options.margin_cells = n;
            break;
        case kMaxRecords:
            // Record counts have their own long long parser because they may pass what an int
            // holds, as 3000000000 does.
            if (!parseRecords(v, &records))
                return usageError(kName, "--max-records needs a positive count");
            options.max_records = records;
            break;
        case kMaxError:
            // The parser writes straight into the options, already in metres. It does so only on
            // success, and a failure ends the command anyway.
            if (!parseMillimetres(v, &options.max_error_metres))
                return usageError(kName, "--max-error needs a positive number of millimetres");
            break;
        case kFill:
            // The words must match exactly, in lower case and in full: "Edge" and "tap" are
            // refused.
            if (std::strcmp(v, "taper") == 0)
                options.fill = DRAVIN_IMPORT_FILL_TAPER;
            else if (std::strcmp(v, "edge") == 0)
                options.fill = DRAVIN_IMPORT_FILL_EDGE;
            else if (std::strcmp(v, "zero") == 0)
                options.fill = DRAVIN_IMPORT_FILL_ZERO;
            else
                return usageError(kName, "--fill is taper, edge or zero");
            break;
        case kGpsCrs:
        case kMasCrs:
            // Zero stands for text that isn't an EPSG code. The two options share this code, and
            // the id picks both the message and the field to set.
            n = dravin_epsg_code(v);
            if (n == 0)
                return usageError(kName, o.id == kGpsCrs ? "--gps-crs needs an EPSG code, EPSG:N"
                                                         : "--mas-crs needs an EPSG code, EPSG:N");
            (o.id == kGpsCrs ? options.gps_epsg : options.mas_epsg) = n;
            break;
        case kGps:
            // Both words are checked first, so that below anything other than "source" can only be
            // "target".
            if (std::strcmp(v, "source") != 0 && std::strcmp(v, "target") != 0)
                return usageError(kName, "--gps is source or target");
            options.gps = std::strcmp(v, "source") == 0 ? DRAVIN_IMPORT_GPS_SOURCE : DRAVIN_IMPORT_GPS_TARGET;
            break;
        }
    }
    const std::vector<const char *> &operands = args.operands;
    if (operands.size() != 2)
        return usageError(kName, "expects a source grid and an output file");
    const char *in = operands[0];
    const char *outPath = operands[1];

    // Checked before the importer is called; a false result ends the command with no further
    // message from here.
    if (!checkInput(kName, in))
        return kExitTrouble;
    // A file-size limit is then a write error, not a kill.
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    DravinImportReport report;
    // Receives the importer's reason for a failure. It is printed through "%s" so that a percent
    // sign in it, from a file name for example, isn't taken as a format.
    char message[1024];
    const int status = dravin_import_file(in, outPath, &options, &report, message, sizeof message);
    if (status != DRAVIN_IMPORT_OK) {
        complain(kName, "%s", message);
        // The target side can't be as faithful as the source side: say
        // what gives the same conversion within the source's fidelity.
        if (status == DRAVIN_IMPORT_NOT_FAITHFUL && options.gps == DRAVIN_IMPORT_GPS_TARGET)
            complain(kName, "with --gps target the source's cell lines move with the shift and fall inside the "
                            "grid's cells; import with --gps source and convert with -I --exact for the source's "
                            "inverse as PROJ gives it, or allow more with --max-error");
        // The importer's status is mapped to a library status first, because the refused flag is
        // defined on those. It separates a source that can't be imported as asked from trouble
        // such as a file that can't be read, as the exit statuses in kHelp do.
        const bool refused = (dravin_status_flags(dravin_import_status(status)) & DRAVIN_STATUS_REFUSED) != 0;
        return refused ? kExitRefused : kExitTrouble;
    }
    // The import has succeeded by now and the output file stays in place. A report that can't be
    // written, as on a full disk, still gives a failing exit status, so a script can't take that
    // status to mean there is no grid.
    if (!printReport(in, outPath, report, options)) {
        complain(kName, "%s is written, but its report can't be: %s", outPath, std::strerror(errno));
        return kExitTrouble;
    }
    return kExitOk;
}

}  // namespace tool
