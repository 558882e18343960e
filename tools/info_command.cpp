// dravin info: what a grid file holds and whether the library would load
// it.  Reads the file and writes nothing but the report.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "dravin_grid.h"
#include "grid_facade.h"
#include "input_file.h"
#include "number_text.h"
#include "options.h"
#include "system_names.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kName[] = "info";

enum Option { kMaxShift };

constexpr OptionEntry kOptions[] = {
    {kMaxShift, '\0', "max-shift", "DEGREES",
     "offsets beyond this, on either axis, are warned of\n"
     "(default 1)"},
};

constexpr CommandHelp kHelp = {
    kName,
    "usage: dravin info [--max-shift DEGREES] GRID\n",
    "Prints what a grid file holds: the header fields, rowStride, rows and\n"
    "columns, the x and y ranges the lookup accepts, the subdivision starts,\n"
    "the record count against the records the bounds need (without and with\n"
    "the extra row and record that serve the upper edges), the file size\n"
    "against the size of its records, the ranges of the x and y offsets (in\n"
    "degrees, and in metres at the grid's middle latitude on a sphere of\n"
    "radius 6371 km) and how far the sample positions lie from the nominal\n"
    "1/S-degree lattice.  It ends with 'ok', or with each reason the library\n"
    "would refuse the file.  A grid that loads but looks damaged gets a\n"
    "'warning:' line for each finding (offsets beyond --max-shift, samples off\n"
    "the lattice by more than float32 rounding) and ends with 'loads, with\n"
    "warnings'.  For a grid set it gives the systems where the set names them,\n"
    "lists the members (name, parent, extent, spacing, records) and ends with\n"
    "'ok' or the reason it is refused.\n"
    "Writes no file.\n",
    kOptions,
    "exit status: 0 the grid loads; 1 it would be refused; 2 bad arguments,\n"
    "or the file or the report can't be read or written; 3 it loads, with\n"
    "warnings.\n",
};
using dravin::facade::GridFileFacts;
using dravin::facade::ValueRange;

// The metres are the degree offsets times the caller's factor for that axis, so x and y each need
// their own. An offset of 0.001 degrees with a factor of 111000 prints as 111.000 m.
void printOffsets(const char *axis, const ValueRange &r, double metresPerDegree)
{
    if (r.empty()) {
        std::printf("%s offsets: none finite\n", axis);
        return;
    }
    // formatNumber returns the end of the text it wrote, and the terminator is stored there;
    // without it printf would read on past the number.
    char low[kNumberRoom], high[kNumberRoom];
    *formatNumber(low, r.low, -1) = '\0';
    *formatNumber(high, r.high, -1) = '\0';
    std::printf("%s offsets: %s .. %s degrees (%.3f .. %.3f m)\n", axis, low, high,
                r.low * metresPerDegree, r.high * metresPerDegree);
}

void printStarts(const GridFileFacts &f)
{
    std::printf("subdivision starts (grid units):");
    for (const dravin::facade::SubdivisionStart &start : f.starts) {
        // A start out of range has no unit value worth printing, so words take its place and the
        // list keeps its order.
        if (!start.inRange)
            std::printf(" (x out of range)");
        else
            std::printf(" %lld", start.units);
    }
    // The facts may hold only the first starts, and the dots say that more follow.
    if (f.moreStarts)
        std::printf(" ...");
    std::printf("\n");
}

// Which system is which, and the way each goes: through getMas and
// getGPS for a grid, through convert for a set, which LoadFile refuses.
void printSystems(const dravin::facade::SystemFacts &f, bool set)
{
    // An empty label becomes "unnamed" in the first line but "GPS" or "Mas" in the second, where a
    // direction has to be named. The strings are kept in locals because printf reads their
    // c_str().
    const std::string gps = systemLabel(f.gpsSystem.c_str(), f.gpsEpsg);
    const std::string mas = systemLabel(f.masSystem.c_str(), f.masEpsg);
    std::printf("systems: GPS is %s, Mas is %s (the source grid's %s system is GPS)\n",
                !gps.empty() ? gps.c_str() : "unnamed", !mas.empty() ? mas.c_str() : "unnamed",
                f.gpsIsSourceTarget ? "target" : "source");
    // For a lone grid with no labels and gpsIsSourceTarget set this reads "getMas takes GPS
    // coordinates and gives Mas ones (the source grid's shift backwards)". The set flag swaps the
    // function names and the word for the area, never the direction.
    std::printf("%s %s coordinates and gives %s ones (the source grid's shift%s); %s; outside the %s the tool "
                "passes points through\n",
                set ? "convert takes" : "getMas takes", !gps.empty() ? gps.c_str() : "GPS",
                !mas.empty() ? mas.c_str() : "Mas", f.gpsIsSourceTarget ? " backwards" : "",
                set ? "convert -I goes back" : "getGPS and convert -I go back",
                set ? "members" : "defined area");
}

// A grid set: its members, each with its parent, extent, spacing and
// records, its systems, then whether it loads.
int reportSet(std::size_t size, const dravin::facade::GridSetFacts &set)
{
    std::printf("file size: %zu bytes\n", size);
    std::printf("grid set: %zu members (a point takes the finest member that holds it; the grid API opens it, "
                "LoadFile does not)\n",
                set.members.size());
    if (set.named)
        printSystems(set.systems, true);
    for (std::size_t k = 0; k < set.members.size(); ++k) {
        const dravin::facade::SetMemberFacts &m = set.members[k];
        // The parent index is checked against the member count before it is used, so a set with a
        // bad index can still be listed. With three members, parent 2 gives the name of member 2,
        // -1 gives "none", and 3 or -2 gives "?".
        const std::string parent = m.parent >= 0 && static_cast<std::size_t>(m.parent) < set.members.size()
                                       ? set.members[static_cast<std::size_t>(m.parent)].name
                                       : std::string(m.parent == -1 ? "none" : "?");
        std::printf("member %zu: %s, parent %s, x %.12g .. %.12g, y %.12g .. %.12g degrees, spacing %.9g by %.9g, "
                    "%lld records\n",
                    k, m.name.c_str(), parent.c_str(), m.west, m.east, m.south, m.north, m.lonStep, m.latStep,
                    m.records);
    }
    // The verdict comes after the list, so a refused set still shows its members.
    if (set.failure.code != DRAVIN_LOAD_OK) {
        std::printf("refused: %s\n", dravin::facade::failureText(set.failure).c_str());
        return kExitRefused;
    }
    std::printf("ok\n");
    return kExitOk;
}

// Writes the report; returns the exit status.
int report(const char *path, double maxShift)
{
    std::vector<unsigned char> bytes;
    dravin::facade::LoadFailure why;
    // One call yields the bytes or one of three failures. A file that can't be opened or read is
    // trouble and goes through complain, while a refused one is a finding of the report and goes
    // to standard output with its own exit status.
    const dravin::facade::FileRead read = dravin::facade::readGridFile(path, &bytes, &why);
    if (read == dravin::facade::FileRead::cannotOpen) {
        complain(kName, "cannot open %s: %s", path, std::strerror(why.systemError));
        return kExitTrouble;
    }
    std::printf("file: %s\n", path);
    if (read == dravin::facade::FileRead::refused) {
        std::printf("refused: %s\n", dravin_failure_text(why.code));
        return kExitRefused;
    }
    if (read == dravin::facade::FileRead::cannotRead) {
        complain(kName, "cannot read %s: %s", path, std::strerror(why.systemError));
        return kExitTrouble;
    }
    // The set test comes first: a set gets its own report and never reaches the single-grid lines
    // below.
    const dravin::facade::GridSetFacts set = dravin::facade::inspectGridSet(bytes);
    if (set.isSet)
        return reportSet(bytes.size(), set);
    const GridFileFacts f = dravin::facade::inspectGridFile(bytes);
    std::printf("file size: %lld bytes\n", f.size);
    // The fields below are printed only from a whole header, so a cut one ends the report here.
    if (!f.headerWhole) {
        std::printf("refused: file ends inside the header\n");
        return kExitRefused;
    }
    std::printf("subdivisions per degree (S): %d\n", f.subdivisions);
    std::printf("record count: %lld\n", f.recordCount);
    std::printf("x bounds: %d .. %d degrees\n", f.xMin, f.xMax);
    std::printf("y bounds: %d .. %d degrees\n", f.yMin, f.yMax);
    std::printf("header bytes 28-127: %zu not zero (no field of the load)\n", f.fillerNotZero);
    if (f.tagged) {
        std::printf("defined area (tag in bytes 28-127): x %.17g .. %.17g, y %.17g .. %.17g degrees\n", f.west,
                    f.east, f.south, f.north);
        // A tolerance of zero prints no line, since the edges are then taken exactly.
        if (f.edgeTolerance > 0)
            std::printf("edges: a point within %.9g degrees beyond one is on it, as the source's reader takes it\n",
                        f.edgeTolerance);
        printSystems(f.systems, false);
    }

    if (f.shaped) {
        std::printf("rowStride: %lld\n", f.rowStride);
        std::printf("rows: %lld, columns: %lld\n", f.rows, f.rowStride);
        // The larger need is tested first. If 100 records are needed without the extra row and 111
        // with it, a count of 111 is served by the extra row, 105 has no full extra row, and 99 is
        // too few.
        std::printf("records needed: %lld without the extra row, %lld with it; the file declares %lld (%s)\n",
                    f.recordsDeclared, f.recordsWithCorners, f.recordCount,
                    f.recordCount >= f.recordsWithCorners ? "upper edges served by the extra row"
                    : f.recordCount >= f.recordsDeclared  ? "no full extra row: upper edges use the lower corner"
                                                          : "too few");
    }
    // A negative bytesNeeded means there is no size to compare. Otherwise a file of 1000 bytes
    // that needs 960 reports 40 after the last record, one of 900 reports 60 missing, and an exact
    // fit adds nothing.
    if (f.bytesNeeded >= 0) {
        std::printf("size the records need: %lld bytes", f.bytesNeeded);
        if (f.size > f.bytesNeeded)
            std::printf(" (%lld bytes after the last record, not read)", f.size - f.bytesNeeded);
        else if (f.size < f.bytesNeeded)
            std::printf(" (%lld bytes missing)", f.bytesNeeded - f.size);
        std::printf("\n");
    }
    if (f.subdivisions > 0 && f.recordsPresent > 0)
        printStarts(f);
    // The accepted ranges are given only for a grid that loads; the offsets and lattice figures
    // below need only records, so a refused grid can show them too.
    if (f.loads) {
        std::printf("accepted x range: %.17g .. %.17g degrees\n", f.xFirst, f.xLast);
        std::printf("accepted y range: %.17g .. %.17g degrees\n", f.yFirst, f.yLast);
    }
    if (f.recordsPresent > 0) {
        std::printf("middle latitude: %.9g degrees\n", f.middleLatitude);
        printOffsets("x", f.dx, f.metresPerDegreeX);
        printOffsets("y", f.dy, f.metresPerDegreeY);
    }
    if (f.shaped && f.recordsPresent > 0) {
        std::printf("positions on the 1/%d-degree lattice: largest departure %.9g grid units", f.subdivisions,
                    f.latticeDeparture);
        // A negative latticeRecord means there is no record to name as the worst.
        if (f.latticeRecord >= 0)
            std::printf(" (record %lld, %c)", f.latticeRecord, f.latticeAxis);
        std::printf("\n");
    }

    // Each header problem gets its own line, and the record problem follows, so one run can show
    // several reasons.
    for (const int problem : f.headerProblems)
        std::printf("refused: %s\n", dravin_failure_text(problem));
    if (f.recordProblem.code != DRAVIN_LOAD_OK)
        std::printf("refused: %s\n", dravin::facade::failureText(f.recordProblem).c_str());
    // The exit status follows f.loads, not the number of lines printed above.
    if (!f.loads)
        return kExitRefused;

    // It loads; what looks damaged all the same.
    int warnings = 0;
    char text[kNumberRoom];
    for (const auto &[axis, r] : {std::pair{'x', f.dx}, std::pair{'y', f.dy}}) {
        // The larger magnitude of the two ends counts, so a range of -1.5 .. 0.2 reaches 1.5 and
        // is warned of at the default limit. An offset equal to the limit is not. The value is
        // used only once r is known not to be empty.
        const double largest = std::max(std::fabs(r.low), std::fabs(r.high));
        if (!r.empty() && largest > maxShift) {
            *formatNumber(text, largest, -1) = '\0';
            std::printf("warning: %c offsets reach %s degrees, beyond %g (--max-shift)\n", axis, text, maxShift);
            ++warnings;
        }
    }
    if (f.offLattice > 0) {
        std::printf("warning: %lld sample%s off the 1/%d-degree lattice by more than float32 rounding, "
                    "the first is record %lld (the bounds or the positions may be damaged)\n",
                    f.offLattice, f.offLattice == 1 ? "" : "s", f.subdivisions, f.firstOffLattice);
        ++warnings;
    }
    // Warnings are counted so that both axes and the lattice can each add a line before the single
    // closing verdict.
    if (warnings > 0) {
        std::printf("loads, with warnings\n");
        return kExitSuspicious;
    }
    std::printf("ok\n");
    return kExitOk;
}

}  // namespace

// argv starts after the subcommand's name. When takeArguments returns false, the run is over and
// status already holds the exit code.
int runInfo(int argc, char **argv)
{
    ParsedArguments args;
    if (int status = 0; !takeArguments(kHelp, argc, argv, &args, &status))
        return status;
    // This must agree with the default stated in kOptions, which is plain text.
    double maxShift = 1.0;
    // Each occurrence is checked and the last one wins. Writing the test as !(maxShift > 0)
    // rejects NaN as well as zero and negative numbers, whereas maxShift <= 0 would let NaN
    // through and no offset would ever be warned of.
    for (const GivenOption &o : args.options)
        if (o.id == kMaxShift && (!parseNumber(o.value, &maxShift) || !(maxShift > 0)))
            return usageError(kName, "--max-shift needs a number of degrees above 0");
    if (args.operands.size() != 1)
        return usageError(kName, "expects one grid file");
    const char *path = args.operands[0];
    // This has already printed its message when it fails, so only the exit status is left to give.
    if (!checkGridInput(kName, path))
        return kExitTrouble;
    const int status = report(path, maxShift);
    // The report sits in the stdio buffer, so a full disk may show only at this flush; ferror also
    // catches a write that failed earlier. Either one replaces the report's own status, because a
    // truncated report must not pass as a verdict.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        complain(kName, "cannot write standard output: %s", std::strerror(errno));
        return kExitTrouble;
    }
    return status;
}

}  // namespace tool
