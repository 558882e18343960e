// dravin convert: a line filter over files of points, or one point given
// on the command line.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(DRAVIN_TOOL_THREADS)
#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#endif

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "arguments.h"
#include "commands.h"
#include "grid_loader.h"
#include "number_text.h"
#include "point_conversion.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kHelp[] =
    "usage: dravin convert -g GRID [options] [FILE ...]\n"
    "       dravin convert -g GRID [options] X Y\n"
    "\n"
    "Reads lines of whitespace-separated columns 'x y' (x the longitude, y the\n"
    "latitude, degrees) from each FILE, or from standard input when there is\n"
    "none or FILE is '-', and writes for each line the converted 'x y' followed\n"
    "by the rest of the line unchanged.  Lines whose first non-blank character\n"
    "is '#' and blank lines pass through unchanged.  With two operands that are\n"
    "both numbers, converts that one point.\n"
    "\n"
    "options:\n"
    "  -g, --grid GRID    the grid file (required)\n"
    "  -I, --inverse      Mas to GPS (default: GPS to Mas): one lookup at the\n"
    "                     Mas point, as the library's getGPS\n"
    "      --exact        with -I: iterate to the GPS point whose GPS to Mas\n"
    "                     conversion gives the input (at most 10 steps, until\n"
    "                     it is within 1e-12 degrees on both axes); a point\n"
    "                     that doesn't converge is marked as a failed line\n"
    "  -d N               N decimals (0 to 17; default: the shortest text\n"
    "                     that reads back to the same double)\n"
    "  -e TEXT            marker for failed lines (default '*')\n"
    "      --outside      mark points outside the grid as failed lines (by\n"
    "                     default they pass through unchanged); with --exact\n"
    "                     the GPS point found is tested\n"
    "  -h, --help         this text\n"
    "\n"
    "A line that can't be read (fewer than two columns, not a number) is\n"
    "written as the marker, a space and the line itself, with a message naming\n"
    "the file and line on standard error, and the run goes on.\n"
    "\n"
    "exit status: 0 every line converted; 1 some line failed; 2 bad\n"
    "arguments, the grid does not load, or a file can't be read or written.\n";

const char kName[] = "convert";

// A progress line for long runs, only when standard error is a terminal.
class Progress {
public:
    Progress()
    {
#if defined(_WIN32)
        enabled_ = _isatty(_fileno(stderr)) != 0;
#else
        enabled_ = isatty(STDERR_FILENO) != 0;
#endif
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

#if defined(DRAVIN_TOOL_THREADS)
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
// converted on a thread of their own while the next blocks are read.
struct Job {
    std::string input;
    BlockResult result;
    std::future<void> done;
};
#endif

// Streams one input.  Returns kExitOk, or kExitTrouble when it can't be
// read or the output can't be written (the latter ends the run).  Blocks
// are converted on as many threads as the machine runs at once and put out
// in input order; the lookup only reads the grid, and each block has its
// own input and output.
int convertStream(Run *run, std::FILE *in, const char *inputName, bool *outputFailed)
{
    LineBlockReader reader(in);
    std::string_view lines;
    std::uint64_t nextLine = 1;
#if defined(DRAVIN_TOOL_THREADS)
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::deque<std::unique_ptr<Job>> pending, done;
    // Puts out the oldest block once it is done; its buffers serve again.
    // On a failed write the blocks still running are waited for as pending
    // goes (the futures of std::async wait when destroyed).
    auto putOutOldest = [&] {
        pending.front()->done.get();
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
        job->input.assign(lines);
        const std::uint64_t first = nextLine;
        nextLine += countLines(lines);
        Job *j = job.get();
        const ConvertSettings *settings = &run->settings;
        j->done = std::async(std::launch::async, [j, first, settings] {
            convertBlock(*settings, j->input, first, &j->result);
        });
        pending.push_back(std::move(job));
        if (pending.size() >= threads && !putOutOldest()) {
            *outputFailed = true;
            return kExitTrouble;
        }
    }
    while (!pending.empty())
        if (!putOutOldest()) {
            *outputFailed = true;
            return kExitTrouble;
        }
#else
    while (reader.next(&lines)) {
        convertBlock(run->settings, lines, nextLine, &run->block);
        nextLine += run->block.lines;
        if (!emit(run, run->block, inputName)) {
            *outputFailed = true;
            return kExitTrouble;
        }
    }
#endif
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

int usage(const char *format, const char *what)
{
    char message[256];
    std::snprintf(message, sizeof message, format, what);
    complain(kName, "%s (see dravin convert --help)", message);
    return kExitTrouble;
}

}  // namespace

int runConvert(int argc, char **argv)
{
    Run run;
    const char *grid = nullptr;
    bool inverse = false, exact = false;
    std::vector<const char *> operands;

    Arguments args(argc, argv);
    while (args.next()) {
        if (!args.isOption()) {
            operands.push_back(args.c_str());
            continue;
        }
        const std::string_view a = args.text();
        if (isHelp(a)) {
            return showHelp(kHelp);
        } else if (a == "-g" || a == "--grid") {
            if ((grid = args.value()) == nullptr)
                return usage("%s needs a grid file", args.c_str());
        } else if (a == "-I" || a == "--inverse") {
            inverse = true;
        } else if (a == "--exact") {
            exact = true;
        } else if (a == "--outside") {
            run.settings.markOutside = true;
        } else if (a == "-d") {
            const char *n = args.value();
            if (n == nullptr || !parseCount(n, kMaxDecimals, &run.settings.decimals))
                return usage("%s needs a number of decimals from 0 to 17", "-d");
        } else if (a == "-e") {
            const char *marker = args.value();
            if (marker == nullptr)
                return usage("%s needs a marker text", "-e");
            run.settings.marker = marker;
        } else {
            return usage("unknown option %s", args.c_str());
        }
    }
    if (grid == nullptr)
        return usage("%s: no grid given (-g GRID)", "convert");
    if (exact && !inverse)
        return usage("%s goes with -I", "--exact");
    run.settings.direction = !inverse ? Direction::toMas : exact ? Direction::toGpsExact : Direction::toGps;

    if (!dravin::loadGridFile(grid, false)) {
        complain(kName, "cannot load grid %s: %s", grid, dravin::lastLoadFailure());
        return kExitTrouble;
    }

    // Output leaves in whole blocks, each one write.
    std::setvbuf(stdout, nullptr, _IONBF, 0);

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
