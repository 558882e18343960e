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

#include "input_file.h"
#include "grid_tag.h"
#include "commands.h"
#include "grid_file.h"
#include "grid_format.h"
#include "grid_range.h"
#include "number_text.h"
#include "options.h"
#include "sphere_distance.h"
#include "owned_grid.h"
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
    "warnings'.  Writes no file.\n",
    kOptions,
    "exit status: 0 the grid loads; 1 it would be refused; 2 bad arguments,\n"
    "or the file or the report can't be read or written; 3 it loads, with\n"
    "warnings.\n",
};
constexpr double K = dravin::kUnitsPerDegreeF64;

struct Range {
    double low = INFINITY, high = -INFINITY;
    void add(double v)
    {
        if (v < low)
            low = v;
        if (v > high)
            high = v;
    }
    bool empty() const { return low > high; }
};

// Figures taken from the records the file holds, read with the loader's
// own decoders.
struct RecordFigures {
    std::int64_t present = 0;   // records the file holds of those declared
    Range dx, dy;               // offsets, degrees, finite values only
    double latticeDeparture = 0;  // grid units
    std::int64_t latticeRecord = -1;
    char latticeAxis = 'x';
    // Declared samples further off the lattice than float32 rounding
    // explains.
    std::int64_t offLattice = 0;
    std::int64_t firstOffLattice = -1;
};

// How far a sample written at its nominal place, as float32 degrees, may
// lie from that place once the loader holds it as float32 grid units: the
// two roundings, and one float32 step of the table's text (what make lets
// through), well inside two float32 steps at the position.
double latticeTolerance(double nominalUnits)
{
    const float f = static_cast<float>(std::fabs(nominalUnits));
    return 2.0 * (static_cast<double>(std::nextafter(f, INFINITY)) - f);
}

RecordFigures recordFigures(const dravin::GridHeader &h, const std::vector<unsigned char> &bytes,
                            bool latticeKnown)
{
    RecordFigures f;
    const std::int64_t available =
        (static_cast<std::int64_t>(bytes.size()) - dravin::kHeaderSize) / dravin::kRecordSize;
    f.present = h.recordCount < available ? h.recordCount : available;
    const std::int64_t s = h.subdivisions;
    // Only where the header passed the loader's size checks.
    const std::int64_t stride = latticeKnown ? dravin::gridShape(h).rowStride : 1;
    const std::int64_t declared = latticeKnown ? dravin::samplesDeclared(dravin::gridShape(h)) : 0;
    for (std::int64_t i = 0; i < f.present; ++i) {
        const dravin::GridRecord r =
            dravin::decodeRecord(bytes.data() + dravin::kHeaderSize + i * dravin::kRecordSize);
        const float xs = r.x;
        const float ys = r.y;
        const double dx = (r.shiftedX - xs) / K;
        const double dy = (r.shiftedY - ys) / K;
        if (std::isfinite(dx))
            f.dx.add(dx);
        if (std::isfinite(dy))
            f.dy.add(dy);
        if (!latticeKnown)
            continue;
        // The nominal place of sample i: row and column times 1/S degree.
        const std::int64_t row = i / stride;
        const std::int64_t col = i % stride;
        const double nominalX = static_cast<double>(std::int64_t{h.xMin} * dravin::kUnitsPerDegree) +
                                static_cast<double>(col) * K / static_cast<double>(s);
        const double nominalY = static_cast<double>(std::int64_t{h.yMin} * dravin::kUnitsPerDegree) +
                                static_cast<double>(row) * K / static_cast<double>(s);
        const double ex = std::fabs(xs - nominalX);
        const double ey = std::fabs(ys - nominalY);
        // Only the declared samples are ever a cell's lower corner, the one
        // position the lookup reads; those after serve with their offsets.
        if (i < declared && !(ex <= latticeTolerance(nominalX) && ey <= latticeTolerance(nominalY))) {
            if (f.offLattice++ == 0)
                f.firstOffLattice = i;
        }
        if (!(ex <= f.latticeDeparture)) {
            f.latticeDeparture = ex;
            f.latticeRecord = i;
            f.latticeAxis = 'x';
        }
        if (!(ey <= f.latticeDeparture)) {
            f.latticeDeparture = ey;
            f.latticeRecord = i;
            f.latticeAxis = 'y';
        }
    }
    return f;
}

void printOffsets(const char *axis, const Range &r, double metresPerDegree)
{
    if (r.empty()) {
        std::printf("%s offsets: none finite\n", axis);
        return;
    }
    char low[kNumberRoom], high[kNumberRoom];
    *formatNumber(low, r.low, -1) = '\0';
    *formatNumber(high, r.high, -1) = '\0';
    std::printf("%s offsets: %s .. %s degrees (%.3f .. %.3f m)\n", axis, low, high,
                r.low * metresPerDegree, r.high * metresPerDegree);
}

// The first S records' x positions inside their degree, as the loader
// takes them for the subdivision starts (grid units).
void printStarts(const dravin::GridHeader &h, const std::vector<unsigned char> &bytes,
                 std::int64_t present)
{
    std::printf("subdivision starts (grid units):");
    for (std::int64_t i = 0; i < h.subdivisions && i < present && i < 64; ++i) {
        const float xs = dravin::readScaledFloat32(bytes.data() + dravin::kHeaderSize + i * dravin::kRecordSize);
        if (!dravin::startInRange(xs)) {
            std::printf(" (x out of range)");
            continue;
        }
        std::printf(" %lld", static_cast<long long>(dravin::subdivisionStart(xs)));
    }
    if (h.subdivisions > 64 && present > 64)
        std::printf(" ...");
    std::printf("\n");
}

bool readWhole(std::FILE *file, std::int64_t size, std::vector<unsigned char> *bytes)
{
    bytes->resize(static_cast<std::size_t>(size));
    return size == 0 || std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
}

// Writes the report; returns the exit status.
int report(const char *path, double maxShift)
{
    DravinLoadFailure why = DRAVIN_LOAD_OK;
    std::int64_t size = 0;
    errno = 0;
    std::FILE *file = dravin::openGridFile(path, &size, &why);
    if (file == nullptr && why == DRAVIN_LOAD_CANNOT_OPEN) {
        complain(kName, "cannot open %s: %s", path, std::strerror(errno != 0 ? errno : ENOENT));
        return kExitTrouble;
    }
    std::printf("file: %s\n", path);
    if (file == nullptr) {
        std::printf("refused: %s\n", dravin::loadFailureText(why));
        return kExitRefused;
    }
    std::vector<unsigned char> bytes;
    const bool read = readWhole(file, size, &bytes);
    const int readErrno = errno;
    std::fclose(file);
    if (!read) {
        complain(kName, "cannot read %s: %s", path, std::strerror(readErrno));
        return kExitTrouble;
    }
    std::printf("file size: %lld bytes\n", static_cast<long long>(size));

    DravinLoadFailure reasons[dravin::kMaxHeaderProblems];
    if (size < dravin::kHeaderSize) {
        std::printf("refused: file ends inside the header\n");
        return kExitRefused;
    }
    const dravin::GridHeader h = dravin::decodeHeader(bytes.data());
    int problems = dravin::listHeaderProblems(h, size, reasons);

    std::size_t filler = 0;
    for (int i = 28; i < dravin::kHeaderSize; ++i)
        filler += bytes[static_cast<std::size_t>(i)] != 0;
    std::printf("subdivisions per degree (S): %d\n", h.subdivisions);
    std::printf("record count: %lld\n", static_cast<long long>(h.recordCount));
    std::printf("x bounds: %d .. %d degrees\n", h.xMin, h.xMax);
    std::printf("y bounds: %d .. %d degrees\n", h.yMin, h.yMax);
    std::printf("header bytes 28-127: %zu not zero (not interpreted)\n", filler);
    dravin::GridTag tag;
    if (dravin::decodeGridTag(bytes.data(), &tag)) {
        std::printf("defined area (tag in bytes 28-127): x %.17g .. %.17g, y %.17g .. %.17g degrees\n", tag.west,
                    tag.east, tag.south, tag.north);
        if (tag.edgeTolerance > 0)
            std::printf("edges: a point within %.9g degrees beyond one is on it, as the source's reader takes it\n",
                        tag.edgeTolerance);
        std::printf("systems: GPS is %s, Mas is %s (the source grid's %s system is GPS)\n",
                    dravin::gpsSystem(tag)[0] ? dravin::gpsSystem(tag) : "unnamed",
                    dravin::masSystem(tag)[0] ? dravin::masSystem(tag) : "unnamed",
                    tag.gpsIsSourceTarget ? "target" : "source");
        std::printf("getMas takes %s coordinates and gives %s ones (the source grid's shift%s); getGPS and "
                    "convert -I go back; outside the defined area the tool passes points through\n",
                    dravin::gpsSystem(tag)[0] ? dravin::gpsSystem(tag) : "GPS",
                    dravin::masSystem(tag)[0] ? dravin::masSystem(tag) : "Mas",
                    tag.gpsIsSourceTarget ? " backwards" : "");
    }

    // Derived sizes only where the header makes them meaningful and they
    // fit 32-bit indices, as the loader requires.
    const std::int64_t s = h.subdivisions;
    const dravin::GridShape shape = dravin::gridShape(h);
    const bool shaped = shape.fitsIndices;
    if (shaped) {
        const std::int64_t stride = shape.rowStride;
        const std::int64_t rows = shape.rows;
        const std::int64_t need = dravin::samplesDeclared(shape);
        const std::int64_t needExtra = dravin::samplesWithCorners(shape);
        std::printf("rowStride: %lld\n", static_cast<long long>(stride));
        std::printf("rows: %lld, columns: %lld\n", static_cast<long long>(rows),
                    static_cast<long long>(stride));
        std::printf("records needed: %lld without the extra row, %lld with it; the file declares %lld (%s)\n",
                    static_cast<long long>(need), static_cast<long long>(needExtra),
                    static_cast<long long>(h.recordCount),
                    h.recordCount >= needExtra ? "upper edges served by the extra row"
                    : h.recordCount >= need   ? "no full extra row: upper edges use the lower corner"
                                              : "too few");
    }
    if (h.recordCount >= 0 && h.recordCount <= (INT64_MAX - dravin::kHeaderSize) / dravin::kRecordSize) {
        const std::int64_t needBytes = dravin::kHeaderSize + h.recordCount * dravin::kRecordSize;
        std::printf("size the records need: %lld bytes", static_cast<long long>(needBytes));
        if (size > needBytes)
            std::printf(" (%lld bytes after the last record, not read)",
                        static_cast<long long>(size - needBytes));
        else if (size < needBytes)
            std::printf(" (%lld bytes missing)", static_cast<long long>(needBytes - size));
        std::printf("\n");
    }

    const RecordFigures f = h.recordCount > 0 ? recordFigures(h, bytes, shaped) : RecordFigures{};
    if (s > 0 && f.present > 0)
        printStarts(h, bytes, f.present);

    // The file as the library loads it: the ranges come from the loaded
    // grid, as the lookup computes them.
    std::string recordProblem;
    OwnedGrid owned;
    if (problems == 0) {
        const dravin::LoadResult loaded = dravin::loadGridFromMemory(bytes.data(), bytes.size(), &owned.grid);
        if (!dravin::succeeded(loaded))
            recordProblem = failureText(loaded);
    }
    if (problems == 0 && recordProblem.empty()) {
        const dravin::GridRange r = dravin::acceptedRange(owned.grid);
        std::printf("accepted x range: %.17g .. %.17g degrees\n", r.xFirst, r.xLast);
        std::printf("accepted y range: %.17g .. %.17g degrees\n", r.yFirst, r.yLast);
    }
    if (f.present > 0) {
        const double middle = (static_cast<double>(h.yMin) + h.yMax) / 2;
        std::printf("middle latitude: %.9g degrees\n", middle);
        printOffsets("x", f.dx, dravin::metresPerDegreeOfLongitude(middle));
        printOffsets("y", f.dy, dravin::kMetresPerDegree);
    }
    if (shaped && f.present > 0) {
        std::printf("positions on the 1/%lld-degree lattice: largest departure %.9g grid units",
                    static_cast<long long>(s), f.latticeDeparture);
        if (f.latticeRecord >= 0)
            std::printf(" (record %lld, %c)", static_cast<long long>(f.latticeRecord), f.latticeAxis);
        std::printf("\n");
    }

    for (int i = 0; i < problems; ++i)
        std::printf("refused: %s\n", dravin::loadFailureText(reasons[i]));
    if (!recordProblem.empty())
        std::printf("refused: %s\n", recordProblem.c_str());
    if (problems != 0 || !recordProblem.empty())
        return kExitRefused;

    // It loads; what looks damaged all the same.
    int warnings = 0;
    char text[kNumberRoom];
    for (const auto &[axis, r] : {std::pair{'x', f.dx}, std::pair{'y', f.dy}}) {
        const double largest = std::max(std::fabs(r.low), std::fabs(r.high));
        if (!r.empty() && largest > maxShift) {
            *formatNumber(text, largest, -1) = '\0';
            std::printf("warning: %c offsets reach %s degrees, beyond %g (--max-shift)\n", axis, text, maxShift);
            ++warnings;
        }
    }
    if (f.offLattice > 0) {
        std::printf("warning: %lld sample%s off the 1/%lld-degree lattice by more than float32 rounding, "
                    "the first is record %lld (the bounds or the positions may be damaged)\n",
                    static_cast<long long>(f.offLattice), f.offLattice == 1 ? "" : "s",
                    static_cast<long long>(s), static_cast<long long>(f.firstOffLattice));
        ++warnings;
    }
    if (warnings > 0) {
        std::printf("loads, with warnings\n");
        return kExitSuspicious;
    }
    std::printf("ok\n");
    return kExitOk;
}

}  // namespace

int runInfo(int argc, char **argv)
{
    ParsedArguments args;
    if (int status = 0; !takeArguments(kHelp, argc, argv, &args, &status))
        return status;
    double maxShift = 1.0;
    for (const GivenOption &o : args.options)
        if (o.id == kMaxShift && (!parseNumber(o.value, &maxShift) || !(maxShift > 0)))
            return usageError(kName, "--max-shift needs a number of degrees above 0");
    if (args.operands.size() != 1)
        return usageError(kName, "expects one grid file");
    const char *path = args.operands[0];
    if (!checkGridInput(kName, path))
        return kExitTrouble;
    const int status = report(path, maxShift);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        complain(kName, "cannot write standard output: %s", std::strerror(errno));
        return kExitTrouble;
    }
    return status;
}

}  // namespace tool
