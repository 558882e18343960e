// dravin make: a grid file from a table of samples (the grid is built in
// src/formats/sample_grid.h).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "grid_facade.h"
#include "input_file.h"
#include "line_blocks.h"
#include "number_text.h"
#include "options.h"
#include "platform.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kName[] = "make";

// kRetiredS only labels the -s row of the table. parseArguments answers that row with its refusal
// text and stores no option, so the loop in runMake never sees this id.
enum Option { kRetiredS, kSubdivisions, kMaxShift };

constexpr OptionEntry kOptions[] = {
    {kRetiredS, 's', nullptr, "S", "",
     "-s is no longer the subdivisions: write -S S or --subdivisions S (-s is convert's --skip)"},
    {kSubdivisions, 'S', "subdivisions", "S", "subdivisions per degree on each axis (1 to 1000000)"},
    {kMaxShift, '\0', "max-shift", "DEGREES",
     "the largest shift taken, on either axis (default 1)"},
};

// Stands unless --max-shift is given. The help text quotes the same figure, so the two must change
// together.
constexpr double kDefaultMaxShift = 1.0;

constexpr CommandHelp kHelp = {
    kName,
    "usage: dravin make -S S [--max-shift DEGREES] TABLE.csv OUT.grid\n",
    "Builds a grid file from a table of samples, one a line:\n"
    "    x,y,shifted_x,shifted_y\n"
    "in degrees (x the longitude, y the latitude; shifted the same point in the\n"
    "Mas system), in any order.  A first line that is not numbers is taken as a\n"
    "header; blank lines and lines starting with '#' are skipped.  TABLE.csv\n"
    "'-' is standard input, OUT.grid '-' standard output.\n"
    "\n"
    "The samples must lie on the 1/S-degree lattice (their float32 position\n"
    "within one float32 step of the nominal one), shift a point by at most\n"
    "--max-shift degrees on either axis, and cover whole degrees: the\n"
    "bounds are inferred from them, xMin and yMin the whole degrees of the\n"
    "lowest samples, xMax and yMax one degree above the whole degree of the\n"
    "highest.  Every sample the grid needs must be there exactly once; the\n"
    "first missing or duplicate sample, or the first bad line, is named.  A\n"
    "table may also carry the extra row (y = yMax, every column) and the one\n"
    "record after it (x = xMin, y = yMax + 1/S) that serve the upper edges;\n"
    "they are written when present.  The samples must lie on the Earth:\n"
    "latitudes -90 to 90 (the record after the extra row aside), longitudes\n"
    "-360 to 360.  The grid is loaded once through the\n"
    "library's own checks before OUT.grid is written.  OUT.grid is written\n"
    "beside its place and renamed into it once whole: a failed run leaves a\n"
    "file already there as it was.\n",
    kOptions,
    "exit status: 0 written; 1 the table can't make a grid; 2 bad arguments,\n"
    "or a file can't be read or written.\n",
};

// The result is a view into the caller's text, so it is valid only as long as that text. A line of
// nothing but blanks comes back empty.
std::string_view trim(std::string_view t)
{
    while (!t.empty() && isBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back()))
        t.remove_suffix(1);
    return t;
}

// Splits a line at commas into up to 5 fields; returns how many.
int splitFields(std::string_view line, std::string_view fields[5])
{
    // An empty field still counts: "1,2,3,4," gives 5 with an empty last field, so a trailing
    // comma makes the line fail the caller's test for exactly 4.
    int n = 0;
    for (;;) {
        const std::size_t comma = line.find(',');
        // Tested before the store, so a sixth field never lands past the end of the array.
        // "a,b,c,d,e,f" fills five fields and returns 6.
        if (n == 5)
            return n + 1;  // too many
        fields[n++] = trim(line.substr(0, comma));
        if (comma == std::string_view::npos)
            return n;
        line.remove_prefix(comma + 1);
    }
}

// Reads the table; returns kExitOk, or the status after a message.
int readTable(const char *path, std::int64_t s, double maxShift, std::vector<dravin::facade::Sample> *samples)
{
    const bool standardInput = std::strcmp(path, "-") == 0;
    if (!standardInput && !checkInput(kName, path))
        return kExitTrouble;
    std::FILE *in = standardInput ? stdin : std::fopen(path, "rb");
    if (in == nullptr) {
        complain(kName, "cannot open %s: %s", path, std::strerror(errno));
        return kExitTrouble;
    }
    // From here on path serves only as a name in messages; the stream is already open.
    if (standardInput)
        path = "standard input";
    LineBlockReader reader(in);
    std::string_view block;
    std::uint64_t lineNumber = 0;
    bool seenContent = false;
    int status = kExitOk;
    // A break in the inner loop leaves only that loop. It is the status test here that stops the
    // reading after a refused line.
    while (status == kExitOk && reader.next(&block)) {
        if (reader.skippedLine()) {
            // lineNumber counts the lines already finished, so the line at fault is the next one.
            complain(kName, "%s:%llu: line longer than 1 MiB", path, static_cast<unsigned long long>(lineNumber + 1));
            status = kExitRefused;
            break;
        }
        while (!block.empty()) {
            // The last line may have no line end: find then gives npos, substr takes all that is
            // left, and the block is emptied.
            const std::size_t newline = block.find(reader.lineEnd());
            const std::string_view line = trim(block.substr(0, newline));
            block.remove_prefix(newline == std::string_view::npos ? block.size() : newline + 1);
            // Counted before blank and comment lines are passed over, so the numbers in messages
            // match the file.
            ++lineNumber;
            if (line.empty() || line.front() == '#')
                continue;
            std::string_view f[5];
            const int n = splitFields(line, f);
            double v[4];
            // The count is tested first, then the fields from left to right. v is completely set
            // only when this is true, and its values are then finite because parseNumber refuses
            // the rest.
            const bool numbers = n == 4 && parseNumber(f[0], &v[0]) && parseNumber(f[1], &v[1]) &&
                                 parseNumber(f[2], &v[2]) && parseNumber(f[3], &v[3]);
            const bool first = !seenContent;
            seenContent = true;
            if (!numbers) {
                double ignored;
                // Only the first line with content can be a header, and only if its first field is
                // not a number. "lon,lat,a,b" is passed over there, while "1.0,2.0,3.0" is an
                // error even as the first line.
                if (first && !parseNumber(f[0], &ignored))
                    continue;  // a header line
                complain(kName, "%s:%llu: expected four numbers x,y,shifted_x,shifted_y: %.*s", path,
                         static_cast<unsigned long long>(lineNumber), static_cast<int>(line.size()),
                         line.data());
                status = kExitRefused;
                break;
            }
            std::int64_t ix, iy;
            // Only the yes or no matters here. The indexes are dropped, and the sample keeps its
            // coordinates as they were read.
            if (!dravin::facade::latticeIndex(v[0], s, &ix) || !dravin::facade::latticeIndex(v[1], s, &iy)) {
                complain(kName, "%s:%llu: sample not on the 1/%lld-degree lattice: %.*s", path,
                         static_cast<unsigned long long>(lineNumber), static_cast<long long>(s),
                         static_cast<int>(line.size()), line.data());
                status = kExitRefused;
                break;
            }
            const double shiftX = v[2] - v[0], shiftY = v[3] - v[1];
            if (!(std::fabs(shiftX) <= maxShift && std::fabs(shiftY) <= maxShift)) {
                complain(kName, "%s:%llu: shift of %.9g degrees beyond --max-shift %.9g: %.*s", path,
                         static_cast<unsigned long long>(lineNumber),
                         std::fabs(shiftX) > std::fabs(shiftY) || std::isnan(shiftY) ? shiftX : shiftY, maxShift,
                         static_cast<int>(line.size()), line.data());
                status = kExitRefused;
                break;
            }
            // The line number travels with the sample, so that a fault found later, when samples
            // are compared with one another, can still be tied to a line of the table.
            samples->push_back(dravin::facade::Sample{v[0], v[1], v[2], v[3], lineNumber});
        }
    }
    // A refused line takes precedence over a read error. The message comes before fclose, which
    // could change errno.
    if (status == kExitOk && reader.failed()) {
        complain(kName, "cannot read %s: %s", path, std::strerror(errno));
        status = kExitTrouble;
    }
    // The loops break instead of returning so that each way out of them passes this close.
    if (!standardInput)
        std::fclose(in);
    // A table of only comments, blank lines or a header gets this far without an error, and is
    // refused here before a grid is attempted.
    if (status == kExitOk && samples->empty()) {
        complain(kName, "%s: no samples", path);
        status = kExitRefused;
    }
    return status;
}

}  // namespace

// Works in a fixed order: arguments, table, grid in memory, output. Nothing is written to the
// output until the whole grid has been made, so a bad table leaves it untouched. argv must start
// after the command's name, since parsing begins at index 0.
int runMake(int argc, char **argv)
{
    int s = 0;
    double maxShift = kDefaultMaxShift;
    ParsedArguments args;
    if (int status = 0; !takeArguments(kHelp, argc, argv, &args, &status))
        return status;
    // When an option is repeated, the last value wins, but each one given must be valid.
    for (const GivenOption &o : args.options) {
        // parseCount accepts 0, so zero is refused separately.
        if (o.id == kSubdivisions && (!parseCount(o.value, 1000000, &s) || s == 0))
            return usageError(kName, "-S needs subdivisions per degree from 1 to 1000000");
        if (o.id == kMaxShift && (!parseNumber(o.value, &maxShift) || !(maxShift > 0)))
            return usageError(kName, "--max-shift needs a number of degrees above 0");
    }
    // Zero can only mean that -S was never given, because a given 0 was refused above.
    if (s == 0)
        return usageError(kName, "no subdivisions per degree given (-S S)");
    const std::vector<const char *> &operands = args.operands;
    if (operands.size() != 2)
        return usageError(kName, "expects a table file and an output file");
    const char *tablePath = operands[0];
    const char *outPath = operands[1];
    const bool toStandardOutput = std::strcmp(outPath, "-") == 0;
    // Checked before the table is read, so that the output can't replace its own source. An output
    // that doesn't exist yet is not the same file and passes.
    if (!toStandardOutput && std::strcmp(tablePath, "-") != 0 && sameFile(tablePath, outPath)) {
        complain(kName, "%s is both the table and the output", tablePath);
        return kExitTrouble;
    }

    std::vector<dravin::facade::Sample> samples;
    if (const int status = readTable(tablePath, s, maxShift, &samples); status != kExitOk)
        return status;
    // The grid goes through the library's own header and record checks
    // before it is written.
    dravin::facade::MadeGrid made;
    if (dravin::facade::MakeFault fault; !dravin::facade::makeGrid(s, samples, &made, &fault)) {
        if (fault.line != 0)
            complain(kName, "%s:%llu: %s", tablePath, static_cast<unsigned long long>(fault.line),
                     fault.text.c_str());
        else
            complain(kName, "%s: %s", tablePath, fault.text.c_str());
        return kExitRefused;
    }

    // Must come before the first byte goes out: on Windows a text-mode stream would turn each LF
    // byte of the grid into CR LF.
    setBinaryMode(stdout);
    if (const dravin::Outcome written = dravin::facade::writeWholeFile(outPath, made.bytes.data(), made.bytes.size());
        !written.ok()) {
        complain(kName, "%s", written.text.c_str());
        return kExitTrouble;
    }
    // What was made; on standard error when the grid went to standard output.
    std::FILE *note = toStandardOutput ? stderr : stdout;
    std::fprintf(note, "%s: S=%d, x %d..%d, y %d..%d, %lld records%s\n",
                 toStandardOutput ? "standard output" : outPath, made.subdivisions, made.xMin, made.xMax,
                 made.yMin, made.yMax, made.recordCount,
                 made.extraRow ? " with the extra row" : "");
    // The flush brings out a failure to write the summary. The grid is already written by then, so
    // this failure status does not mean that the output is absent.
    return std::fflush(note) == 0 ? kExitOk : kExitTrouble;
}

}  // namespace tool
