// dravin convert: a line filter over files of points, or one point given
// on the command line.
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
#include "owned_grid.h"
#include "number_text.h"
#include "options.h"
#include "platform.h"
#include "point_conversion.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kName[] = "convert";

enum Option { kGrid, kInverse, kExact, kDecimals, kMarker, kOutside };

constexpr OptionEntry kOptions[] = {
    {kGrid, 'g', "grid", "GRID", "the grid file (required)"},
    {kInverse, 'I', "inverse", nullptr,
     "Mas to GPS (default: GPS to Mas): one lookup at the\n"
     "Mas point, as the library's getGPS"},
    {kExact, '\0', "exact", nullptr,
     "with -I: iterate to the GPS point whose GPS to Mas\n"
     "conversion gives the input (at most 10 steps, until\n"
     "it is within 1e-12 degrees on both axes); a point\n"
     "that doesn't converge is marked as a failed line"},
    {kDecimals, 'd', "decimals", "N",
     "N decimals (0 to 17; default: the shortest text\n"
     "that reads back to the same double)"},
    {kMarker, 'e', "marker", "TEXT", "marker for failed lines (default '*')"},
    {kOutside, '\0', "outside", nullptr,
     "mark points outside the grid as failed lines (by\n"
     "default they pass through unchanged); with --exact\n"
     "the GPS point found is tested"},
};

constexpr CommandHelp kHelp = {
    kName,
    "usage: dravin convert -g GRID [options] [FILE ...]\n"
    "       dravin convert -g GRID [options] X Y\n",
    "Reads lines of whitespace-separated columns 'x y' (x the longitude, y the\n"
    "latitude, degrees) from each FILE, or from standard input when there is\n"
    "none or FILE is '-', and writes for each line the converted 'x y' followed\n"
    "by the rest of the line unchanged.  Lines whose first non-blank character\n"
    "is '#' and blank lines pass through unchanged.  With two operands that are\n"
    "both numbers, converts that one point.\n",
    kOptions,
    "A line that can't be read (fewer than two columns, not a number) is\n"
    "written as the marker, a space and the line itself, with a message naming\n"
    "the file and line on standard error, and the run goes on.\n"
    "\n"
    "exit status: 0 every line converted; 1 some line failed; 2 bad\n"
    "arguments, the grid does not load, or a file can't be read or written.\n",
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

struct Run {
    ConvertSettings settings;
    BlockResult block;
    bool anyFailed = false;
    std::uint64_t linesDone = 0;
    Progress progress;
};

// Writes a converted block and reports its failed lines.  False when the
// output can't be written.
bool emit(Run *run, const BlockResult &block, const char *inputName)
{
    if (!writeAll(stdout, block.out.bytes.data(), block.out.used)) {
        const int writeErrno = errno;
        run->progress.clear();
        complain(kName, "cannot write standard output: %s", std::strerror(writeErrno));
        return false;
    }
    if (!block.failures.empty())
        run->progress.clear();
    for (const LineFailure &f : block.failures)
        complain(kName, "%s:%llu: %s", inputName, static_cast<unsigned long long>(f.line), f.reason);
    if (!block.failures.empty())
        run->anyFailed = true;
    run->linesDone += block.lines;
    run->progress.update(run->linesDone);
    return true;
}

// Lines in a run of whole lines as convertBlock counts them: one per
// newline, and the last one if it has none.
std::uint64_t countLines(std::string_view lines)
{
    std::uint64_t n = 0;
    for (const char *p = lines.data(), *end = p + lines.size(); p < end; ++n) {
        const void *newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        p = newline != nullptr ? static_cast<const char *>(newline) + 1 : end;
    }
    return n;
}

// A block on its way: its lines, copied out of the reader's buffer, are
// converted while the next blocks are read.
struct Job {
    const ConvertSettings *settings = nullptr;
    std::string input;
    std::uint64_t firstLine = 0;
    BlockResult result;
    BlockTask task;

    static void convert(void *job)
    {
        Job &j = *static_cast<Job *>(job);
        convertBlock(*j.settings, j.input, j.firstLine, &j.result);
    }
};

// Streams one input.  Returns kExitOk, or kExitTrouble when it can't be
// read or the output can't be written (the latter ends the run).  Up to
// blockWorkers() blocks are converted at once, and put out in input order;
// the lookup only reads the grid, and each block has its own input and
// output.
int convertStream(Run *run, std::FILE *in, const char *inputName, bool *outputFailed)
{
    LineBlockReader reader(in);
    std::string_view lines;
    std::uint64_t nextLine = 1;
    const std::size_t workers = blockWorkers();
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
    while (reader.next(&lines)) {
        std::unique_ptr<Job> job;
        if (done.empty()) {
            job = std::make_unique<Job>();
        } else {
            job = std::move(done.front());
            done.pop_front();
        }
        job->settings = &run->settings;
        job->input.assign(lines);
        job->firstLine = nextLine;
        nextLine += countLines(lines);
        job->task.start(Job::convert, job.get());
        pending.push_back(std::move(job));
        if (pending.size() >= workers && !putOutOldest()) {
            *outputFailed = true;
            return kExitTrouble;
        }
    }
    while (!pending.empty())
        if (!putOutOldest()) {
            *outputFailed = true;
            return kExitTrouble;
        }
    if (reader.failed()) {
        complain(kName, "cannot read %s: %s", inputName, std::strerror(errno));
        return kExitTrouble;
    }
    return kExitOk;
}

int convertFiles(Run *run, const std::vector<const char *> &files)
{
    int status = kExitOk;
    bool outputFailed = false;
    if (files.empty()) {
        status = convertStream(run, stdin, "standard input", &outputFailed);
    }
    for (const char *name : files) {
        int s = kExitOk;
        if (std::strcmp(name, "-") == 0) {
            s = convertStream(run, stdin, "standard input", &outputFailed);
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
    if (!outputFailed && std::fflush(stdout) != 0) {
        complain(kName, "cannot write standard output: %s", std::strerror(errno));
        status = kExitTrouble;
    }
    if (status == kExitOk && run->anyFailed)
        status = kExitRefused;
    return status;
}

}  // namespace

int runConvert(int argc, char **argv)
{
    Run run;
    const char *grid = nullptr;
    bool inverse = false, exact = false;

    const ParsedArguments args = parseArguments(kOptions, argc, argv);
    if (args.help)
        return showHelp(kHelp);
    if (!args.error.empty())
        return usageError(kName, args.error.c_str());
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
        case kOutside:
            run.settings.markOutside = true;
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
    if (exact && !inverse)
        return usageError(kName, "--exact goes with -I");
    run.settings.direction = !inverse ? Direction::toMas : exact ? Direction::toGpsExact : Direction::toGps;

    OwnedGrid owned;
    const dravin::LoadResult loaded = dravin::loadGridFromFile(grid, &owned.grid);
    if (!dravin::succeeded(loaded)) {
        complain(kName, "cannot load grid %s: %s", grid, failureText(loaded).c_str());
        return kExitTrouble;
    }
    run.settings.grid = &owned.grid;

    setBinaryMode(stdin);
    setBinaryMode(stdout);
    // Output leaves in whole blocks, each one write.
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    const std::vector<const char *> &operands = args.operands;
    double x, y;
    if (operands.size() == 2 && parseNumber(operands[0], &x) && parseNumber(operands[1], &y)) {
        const std::string line = std::string(operands[0]) + " " + operands[1] + "\n";
        convertBlock(run.settings, line, 1, &run.block);
        if (!emit(&run, run.block, "command line"))
            return kExitTrouble;
        return run.anyFailed ? kExitRefused : kExitOk;
    }
    return convertFiles(&run, operands);
}

}  // namespace tool
