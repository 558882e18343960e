// dravin convert: a line filter over files of points, or one point given
// on the command line.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "block_tasks.h"
#include "commands.h"
#include "dravin_grid.h"
#include "input_file.h"
#include "number_text.h"
#include "options.h"
#include "platform.h"
#include "point_conversion.h"
#include "system_names.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kName[] = "convert";

enum Option {
    kGrid, kInverse, kExact, kOneLookup, kFrom, kTo, kDecimals, kMarker, kOutside, kQuiet, kCsv, kWhitespace,
    kSkip, kColumns, kLatLon, kOutput
};

constexpr OptionEntry kOptions[] = {
    {kGrid, 'g', "grid", "GRID", "the grid file (required)"},
    {kInverse, 'I', "inverse", nullptr,
     "Mas to GPS (default: GPS to Mas): the GPS point whose\n"
     "GPS to Mas conversion gives the input, found by\n"
     "iteration (at most 20 steps, until it is within 1e-12\n"
     "degrees on both axes, or settled within 1e-9 or in a\n"
     "cycle across a step of the grid; a Mas point beyond\n"
     "the grid's edge whose GPS point lies inside is found\n"
     "too); a point that doesn't converge is marked as a\n"
     "failed line, with the reason"},
    {kExact, '\0', "exact", nullptr, "with -I: the iteration, as -I alone does"},
    {kOneLookup, '\0', "one-lookup", nullptr,
     "with -I: one lookup at the Mas point instead, as the\n"
     "library's getGPS"},
    {kFrom, '\0', "from", "SYSTEM",
     "the system the input is in, by its name as info shows\n"
     "it or its EPSG code (EPSG:N): GPS gives GPS to Mas,\n"
     "Mas gives Mas to GPS"},
    {kTo, '\0', "to", "SYSTEM", "the system the output is to be in, likewise"},
    {kDecimals, 'd', "decimals", "N",
     "N decimals (0 to 17; default: the shortest text\n"
     "that reads back to the same double)"},
    {kMarker, 'e', "marker", "TEXT", "marker for failed lines (default '*')"},
    {kOutside, '\0', "outside", nullptr,
     "mark points outside the grid as failed lines (by\n"
     "default they pass through unchanged); a point is\n"
     "outside when its GPS point (given, or found with -I)\n"
     "lies outside the grid's defined area: on a grid made\n"
     "by dravin import, its source's extent"},
    {kQuiet, 'q', "quiet", nullptr,
     "no closing line about points outside the grid that\n"
     "passed through"},
    {kCsv, '\0', "csv", nullptr,
     "columns separated by commas: 'x,y,rest' (default:\n"
     "each file's first line with a point decides), or as\n"
     "spreadsheets write them, 'x;y;rest' with decimal\n"
     "points or commas ('7,1;50,7'), where that line reads\n"
     "so; numbers may be quoted (\"7.1\"); each line is\n"
     "written back in its own form"},
    {kWhitespace, '\0', "whitespace", nullptr, "columns separated by blanks: 'x y rest'"},
    {kSkip, 's', "skip", "N", "pass each file's first N lines through"},
    {kColumns, 'c', "columns", "X,Y",
     "the columns of x (the longitude) and y (the latitude),\n"
     "counted from 1 (default 1,2)"},
    {kLatLon, '\0', "latlon", nullptr, "latitude first: the same as -c 2,1"},
    {kOutput, 'o', "output", "FILE",
     "write to FILE ('-': standard output, the default),\n"
     "beside it first and renamed into place once whole"},
};

constexpr CommandHelp kHelp = {
    kName,
    "usage: dravin convert -g GRID [options] [FILE ...]\n"
    "       dravin convert -g GRID [options] X Y\n",
    "Reads lines of columns 'x y' (x the longitude, y the latitude, degrees)\n"
    "from each FILE, or from standard input when there is none or FILE is '-',\n"
    "and writes each line back with x and y converted, every other byte of it\n"
    "(the separators, the other columns) unchanged; -c and --latlon choose\n"
    "other columns.  Columns are separated by blanks, or by commas\n"
    "('x,y,rest'): each file's first line with a point decides, unless --csv\n"
    "or --whitespace says.  Lines whose first non-blank character is '#',\n"
    "blank lines and the lines -s skips pass through unchanged, and so does a\n"
    "header: a file's first other line with no number where x and y go.\n"
    "Lines end in LF, CR LF or CR; a UTF-8 byte order mark is kept.  A line\n"
    "longer than 1 MiB is a failed line.  With two operands, the first a\n"
    "number, converts that one point.\n",
    kOptions,
    "A line that can't be read (too few columns, not a number) is written as\n"
    "the marker, a space and the line itself, with a message naming the file\n"
    "and line on standard error, and the run goes on.  A point outside the\n"
    "grid's defined area passes through unchanged in value (-0 too); one\n"
    "line on standard error at the end counts such points and names the first\n"
    "(-q: not).  Output leaves as soon as the input pauses.\n"
    "\n"
    "exit status: 0 every line converted or passed through; 1 some line\n"
    "failed; 2 bad arguments, the grid does not load, or a file can't be read\n"
    "or written.\n",
};

// A progress line for long runs, only when standard error is a terminal.
class Progress {
public:
    Progress()
    {
        enabled_ = isTerminal(stderr);
        start_ = last_ = Clock::now();
    }
    ~Progress() { clear(); }
    // Takes the progress line off the terminal, before a message or at the end.
    void clear()
    {
        if (shown_)
            std::fputs("\r                                                  \r", stderr);
        shown_ = false;
    }
    void update(std::uint64_t lines)
    {
        if (!enabled_)
            return;
        const Clock::time_point now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(500))
            return;
        last_ = now;
        shown_ = true;
        std::fprintf(stderr, "\rdravin convert: %llu lines", static_cast<unsigned long long>(lines));
    }

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_ = false;
    bool shown_ = false;
    Clock::time_point start_, last_;
};

enum class Separator { fromFile, commas, blanks };

struct Run {
    ConvertSettings settings;
    Separator separator = Separator::fromFile;
    bool quiet = false;
    dravin::facade::OutputFile out;
    BlockResult block;
    bool anyFailed = false;
    std::uint64_t linesDone = 0;
    std::uint64_t points = 0, outside = 0;
    std::string firstOutside;  // FILE:LINE
    double firstOutsideX = 0, firstOutsideY = 0;
    bool definedBySource = false;  // the grid carries its source's extent
    DravinGridArea area = {};
    Progress progress;
    // The run of failed lines with the same reason now going on: the first
    // few are reported each, the rest in one line when the run ends.
    std::string repeatInput, repeatReason;
    std::uint64_t repeatCount = 0, repeatFirstHidden = 0, repeatLast = 0;
};

// Lines of one run of the same reason reported each before the rest are
// summed up.
constexpr std::uint64_t kRepeatsShown = 5;

// Ends the run of failed lines with one reason: the lines not reported, in
// one line.
void endRepeats(Run *run)
{
    if (run->repeatCount > kRepeatsShown) {
        const unsigned long long hidden = run->repeatCount - kRepeatsShown;
        complain(kName, "%s:%llu-%llu: %llu more line%s: %s", run->repeatInput.c_str(),
                 static_cast<unsigned long long>(run->repeatFirstHidden),
                 static_cast<unsigned long long>(run->repeatLast), hidden, hidden == 1 ? "" : "s",
                 run->repeatReason.c_str());
    }
    run->repeatCount = 0;
}

void reportFailure(Run *run, const char *inputName, std::uint64_t line, const char *reason)
{
    if (run->repeatCount == 0 || run->repeatReason != reason || run->repeatInput != inputName) {
        endRepeats(run);
        run->repeatInput = inputName;
        run->repeatReason = reason;
    }
    if (++run->repeatCount <= kRepeatsShown) {
        complain(kName, "%s:%llu: %s", inputName, static_cast<unsigned long long>(line), reason);
        return;
    }
    if (run->repeatCount == kRepeatsShown + 1)
        run->repeatFirstHidden = line;
    run->repeatLast = line;
}

// Writes bytes to the output; false, after a message, when it can't.
bool put(Run *run, const char *p, std::size_t n)
{
    if (run->out.write(p, n))
        return true;
    run->progress.clear();
    complain(kName, "%s", run->out.error().c_str());
    return false;
}

// Writes a converted block and reports its failed lines.  False when the
// output can't be written.
bool emit(Run *run, const BlockResult &block, const char *inputName)
{
    if (!put(run, block.out.data(), block.out.used))
        return false;
    if (!block.failures.empty())
        run->progress.clear();
    for (const LineFailure &f : block.failures)
        reportFailure(run, inputName, f.line, f.reason);
    if (!block.failures.empty())
        run->anyFailed = true;
    if (block.outside > 0 && run->outside == 0) {
        run->firstOutside = std::string(inputName) + ":" + std::to_string(block.firstOutside);
        run->firstOutsideX = block.firstOutsideX;
        run->firstOutsideY = block.firstOutsideY;
    }
    run->outside += block.outside;
    run->points += block.points;
    run->linesDone += block.lines;
    run->progress.update(run->linesDone);
    return true;
}

// Points outside the grid, passed through: one line at the end, saying
// what happened and no more.  Where every point was outside and the first
// would be inside with x and y swapped, it says that too.
void noteOutside(Run *run)
{
    endRepeats(run);
    if (run->quiet || run->outside == 0)
        return;
    run->progress.clear();
    const unsigned long long n = run->outside;
    std::string where = "outside the grid";
    if (run->definedBySource) {
        char extent[200];
        std::snprintf(extent, sizeof extent,
                      "outside the grid's defined area (its source's extent, lon %.9g..%.9g, lat %.9g..%.9g)",
                      run->area.west, run->area.east, run->area.south, run->area.north);
        where = extent;
    }
    std::string swapped;
    if (run->outside == run->points) {
        double x = run->firstOutsideY, y = run->firstOutsideX, ox, oy;
        signed char status = DRAVIN_POINT_OUTSIDE;
        dravin_grid_convert(run->settings.grid, run->settings.direction, 0, 1, &x, 8, &y, 8, &ox, 8, &oy, 8,
                            &status, 1, 1);
        const bool defaultColumns = run->settings.xColumn == 0 && run->settings.yColumn == 1;
        if (status == DRAVIN_POINT_CONVERTED)
            swapped = defaultColumns ? "; no point was inside, and the first would be with x and y swapped: is the "
                                       "latitude first? (--latlon reads it so)"
                                     : "; no point was inside, and the first would be with x and y swapped: are "
                                       "the columns -c or --latlon name the right ones?";
    }
    complain(kName, "%llu point%s %s passed through unchanged, the first at %s%s", n, n == 1 ? "" : "s",
             where.c_str(), run->firstOutside.c_str(), swapped.c_str());
}

// Lines in a run of whole lines as convertBlock counts them: one per line
// end, and the last one if it has none.
std::uint64_t countLines(std::string_view lines, char lineEnd)
{
    std::uint64_t n = 0;
    for (const char *p = lines.data(), *end = p + lines.size(); p < end; ++n) {
        const void *found = std::memchr(p, lineEnd, static_cast<std::size_t>(end - p));
        p = found != nullptr ? static_cast<const char *>(found) + 1 : end;
    }
    return n;
}

// A block on its way: its lines, copied out of the reader's buffer, are
// converted while the next blocks are read.
struct Job {
    const ConvertSettings *settings = nullptr;
    LineFormat format;
    std::string input;
    std::uint64_t firstLine = 0;
    BlockResult result;
    BlockTask task;

    static void convert(void *job)
    {
        Job &j = *static_cast<Job *>(job);
        convertBlock(*j.settings, j.format, j.input, j.firstLine, &j.result);
    }
};

// The blocks in work at once: enough to keep the machine's threads busy,
// few enough to keep memory small (each holds its input and output).
constexpr std::size_t kMostBlocksInWork = 16;

// Streams one input.  Returns kExitOk, or kExitTrouble when it can't be
// read or the output can't be written (the latter ends the run).  Up to
// kMostBlocksInWork blocks are converted at once, and put out in input
// order; the lookup only reads the grid, and each block has its own input
// and output.  Whatever is done goes out when the input pauses.
int convertStream(Run *run, std::FILE *in, const char *inputName, bool *outputFailed)
{
    LineBlockReader reader(in);
    std::string_view lines;
    std::uint64_t nextLine = 1;
    const std::size_t workers = std::min<std::size_t>(blockWorkers(), kMostBlocksInWork);
    LineFormat format;
    format.commas = run->separator == Separator::commas;
    bool decided = run->separator != Separator::fromFile;
    bool separatorKnown = false;
    bool started = false;
    std::deque<std::unique_ptr<Job>> pending, done;
    // Puts out the oldest block once it is done; its buffers serve again.
    // On a failed write the blocks still running are waited for as pending
    // goes.
    auto putOutOldest = [&] {
        pending.front()->task.wait();
        const bool written = emit(run, pending.front()->result, inputName);
        done.push_back(std::move(pending.front()));
        pending.pop_front();
        return written;
    };
    auto fail = [&] {
        *outputFailed = true;
        return kExitTrouble;
    };
    for (;;) {
        while (!pending.empty() && reader.wouldWait())
            if (!putOutOldest())
                return fail();
        if (!reader.next(&lines))
            break;
        if (!started && reader.hadByteOrderMark() && !put(run, "\xEF\xBB\xBF", 3))
            return fail();
        started = true;
        format.lineEnd = reader.lineEnd();
        std::unique_ptr<Job> job;
        if (done.empty()) {
            job = std::make_unique<Job>();
        } else {
            job = std::move(done.front());
            done.pop_front();
        }
        if (reader.skippedLine()) {
            // Too long to convert: the marker in its place.
            BlockResult &r = job->result;
            r.out.used = 0;
            r.out.append(run->settings.marker.data(), run->settings.marker.size());
            r.out.append(&format.lineEnd, 1);
            r.failures.assign(1, LineFailure{nextLine, "line longer than 1 MiB, skipped"});
            r.lines = 1;
            r.points = r.outside = r.firstOutside = 0;
            ++nextLine;
        } else {
            if (!decided)
                decided = detectCommas(run->settings, format.lineEnd, lines, nextLine, &format.commas);
            if (format.commas && !separatorKnown)
                separatorKnown = detectSeparator(run->settings, format.lineEnd, lines, nextLine, &format);
            job->settings = &run->settings;
            job->format = format;
            job->input.assign(lines);
            // Room for the output once, here: grown on the workers, the
            // buffers would leave their smaller copies in each thread's heap.
            job->result.out.used = 0;
            job->result.out.reserve(2 * lines.size() + 2 * kNumberRoom);
            job->firstLine = nextLine;
            nextLine += countLines(lines, format.lineEnd);
            job->task.start(Job::convert, job.get());
        }
        pending.push_back(std::move(job));
        if (pending.size() >= workers && !putOutOldest())
            return fail();
    }
    while (!pending.empty())
        if (!putOutOldest())
            return fail();
    if (reader.failed()) {
        complain(kName, "cannot read %s: %s", inputName, std::strerror(reader.error()));
        return kExitTrouble;
    }
    return kExitOk;
}

int convertFiles(Run *run, const std::vector<const char *> &files)
{
    int status = kExitOk;
    bool outputFailed = false;
    if (files.empty())
        status = convertStream(run, stdin, "standard input", &outputFailed);
    for (const char *name : files) {
        int s = kExitOk;
        if (std::strcmp(name, "-") == 0) {
            s = convertStream(run, stdin, "standard input", &outputFailed);
        } else if (!checkInput(kName, name)) {
            s = kExitTrouble;
        } else if (std::FILE *in = std::fopen(name, "rb")) {
            s = convertStream(run, in, name, &outputFailed);
            std::fclose(in);
        } else {
            complain(kName, "cannot open %s: %s", name, std::strerror(errno));
            s = kExitTrouble;
        }
        if (s != kExitOk)
            status = s;
        if (outputFailed)
            break;
    }
    // Output that could not all be read or written is not put in place.
    if (status == kExitOk && !run->out.commit()) {
        complain(kName, "%s", run->out.error().c_str());
        status = kExitTrouble;
    }
    noteOutside(run);
    if (status == kExitOk && run->anyFailed)
        status = kExitRefused;
    return status;
}

// "X,Y": two different column numbers from 1, stored from 0.
bool parseColumns(const char *text, int *x, int *y)
{
    const char *comma = std::strchr(text, ',');
    if (comma == nullptr)
        return false;
    const std::string first(text, static_cast<std::size_t>(comma - text));
    int a = 0, b = 0;
    if (!parseCount(first.c_str(), 1000000, &a) || !parseCount(comma + 1, 1000000, &b) || a < 1 || b < 1 || a == b)
        return false;
    *x = a - 1;
    *y = b - 1;
    return true;
}

// The operands name one point when the first reads as a number (in range
// or not) and is not a file.
bool namesPoint(const std::vector<const char *> &operands)
{
    double v;
    return !operands.empty() && readNumber(operands[0], &v) != NumberRead::notNumber &&
           fileKind(operands[0]) == FileKind::missing;
}

}  // namespace

// The direction --from and --to name, with -I: false, with a message, when
// they name no system of the grid or contradict each other.
bool chooseDirection(const char *gridPath, const DravinGrid *grid, const DravinGridArea &area, const char *from,
                     const char *to, bool *inverse)
{
    const std::string gps = systemLabel(area.gps_system, area.gps_epsg);
    const std::string mas = systemLabel(area.mas_system, area.mas_epsg);
    int wanted = -1;  // 1: Mas to GPS
    for (const char *given : {from, to}) {
        if (given == nullptr)
            continue;
        const int side = dravin_grid_system_side(grid, given);
        const char *option = given == from ? "--from" : "--to";
        if (side != DRAVIN_SIDE_GPS && side != DRAVIN_SIDE_MAS) {
            if (gps.empty() && mas.empty())
                complain(kName, "%s %s: %s names no systems (a grid made by dravin import names them)", option,
                         given, gridPath);
            else
                complain(kName, "%s %s: not a system of %s, whose systems are GPS %s and Mas %s", option, given,
                         gridPath, !gps.empty() ? gps.c_str() : "unnamed", !mas.empty() ? mas.c_str() : "unnamed");
            return false;
        }
        const int direction = (given == from) == (side == DRAVIN_SIDE_GPS) ? 0 : 1;
        if (wanted >= 0 && wanted != direction) {
            complain(kName, "--from %s and --to %s name the same system", from, to);
            return false;
        }
        wanted = direction;
    }
    if (wanted < 0)
        return true;
    if (*inverse && wanted == 0) {
        complain(kName, "-I is Mas to GPS, but %s %s says GPS to Mas", from != nullptr ? "--from" : "--to",
                 from != nullptr ? from : to);
        return false;
    }
    *inverse = wanted == 1;
    return true;
}

int runConvert(int argc, char **argv)
{
    Run run;
    const char *grid = nullptr;
    const char *output = "-";
    bool inverse = false, exact = false, oneLookup = false;
    const char *from = nullptr, *to = nullptr;

    ParsedArguments args;
    if (int status = 0; !takeArguments(kHelp, argc, argv, &args, &status))
        return status;
    int skip = 0;
    bool columnsGiven = false, latLon = false;
    for (const GivenOption &o : args.options) {
        switch (o.id) {
        case kGrid:
            grid = o.value;
            break;
        case kInverse:
            inverse = true;
            break;
        case kExact:
            exact = true;
            break;
        case kOneLookup:
            oneLookup = true;
            break;
        case kFrom:
            from = o.value;
            break;
        case kTo:
            to = o.value;
            break;
        case kOutside:
            run.settings.markOutside = true;
            break;
        case kQuiet:
            run.quiet = true;
            break;
        case kCsv:
            run.separator = Separator::commas;
            break;
        case kWhitespace:
            run.separator = Separator::blanks;
            break;
        case kSkip:
            if (!parseCount(o.value, 1000000000, &skip))
                return usageError(kName, "-s needs a number of lines");
            run.settings.skipLines = static_cast<std::uint64_t>(skip);
            break;
        case kColumns:
            if (!parseColumns(o.value, &run.settings.xColumn, &run.settings.yColumn))
                return usageError(kName, "-c needs two different column numbers, X,Y, from 1 (as 2,3)");
            columnsGiven = true;
            break;
        case kLatLon:
            latLon = true;
            break;
        case kOutput:
            output = o.value;
            break;
        case kDecimals:
            if (!parseCount(o.value, kMaxDecimals, &run.settings.decimals))
                return usageError(kName, "-d needs a number of decimals from 0 to 17");
            break;
        case kMarker:
            run.settings.marker = o.value;
            break;
        }
    }
    if (grid == nullptr)
        return usageError(kName, "no grid given (-g GRID)");
    if (exact && oneLookup)
        return usageError(kName, "--exact and --one-lookup are two ways of -I: give one");
    if (columnsGiven && latLon)
        return usageError(kName, "-c and --latlon both say where x and y are: give one");
    if (latLon) {
        run.settings.xColumn = 1;
        run.settings.yColumn = 0;
    }

    const std::vector<const char *> &operands = args.operands;
    const bool onePoint = namesPoint(operands);
    if (onePoint && operands.size() != 2)
        return usageError(kName, operands.size() == 1 ? "a point needs two numbers, X Y"
                                                      : "a point is two numbers, X Y: too many operands");
    if (!onePoint) {
        for (const char *name : operands)
            if (std::strcmp(output, "-") != 0 && sameFile(name, output)) {
                complain(kName, "%s is both an input and the output", name);
                return kExitTrouble;
            }
    }

    const dravin::facade::GridHandle open = openGrid(kName, grid);
    if (open == nullptr)
        return kExitTrouble;
    run.settings.grid = open.get();
    run.definedBySource = dravin_grid_area(open.get(), &run.area, sizeof run.area) == 1;
    if (!chooseDirection(grid, open.get(), run.area, from, to, &inverse))
        return kExitTrouble;
    if ((exact || oneLookup) && !inverse)
        return usageError(kName, exact ? "--exact goes with -I, Mas to GPS" : "--one-lookup goes with -I, Mas to GPS");
    run.settings.direction = !inverse ? DRAVIN_TO_MAS : oneLookup ? DRAVIN_TO_GPS : DRAVIN_TO_GPS_EXACT;
    if (run.definedBySource)
        run.settings.outsideReason = "outside the grid's defined area";

    if (!run.out.open(output)) {
        complain(kName, "%s", run.out.error().c_str());
        return kExitTrouble;
    }

    if (onePoint) {
        const std::string line = std::string(operands[0]) + " " + operands[1] + "\n";
        convertBlock(run.settings, LineFormat{}, line, 1, &run.block);
        if (!emit(&run, run.block, "command line"))
            return kExitTrouble;
        if (!run.out.commit()) {
            complain(kName, "%s", run.out.error().c_str());
            return kExitTrouble;
        }
        noteOutside(&run);
        return run.anyFailed ? kExitRefused : kExitOk;
    }
    return convertFiles(&run, operands);
}

}  // namespace tool
