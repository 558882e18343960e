// A grid file's figures for dravin info: the header, the records as the
// loader decodes them, and the load itself.
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "grid_facade.h"
#include "grid_file.h"
#include "grid_format.h"
#include "grid_loader.h"
#include "grid_range.h"
#include "grid_tag.h"
#include "offset_grid.h"
#include "sphere_distance.h"
#include "system_facts.h"

namespace dravin::facade {
namespace {

constexpr double K = kUnitsPerDegreeF64;

void add(ValueRange *r, double v)
{
    if (v < r->low)
        r->low = v;
    if (v > r->high)
        r->high = v;
}

// How far a sample written at its nominal place, as float32 degrees, may
// lie from that place once the loader holds it as float32 grid units: the
// two roundings, and one float32 step of the table's text (what make lets
// through), well inside two float32 steps at the position.
double latticeTolerance(double nominalUnits)
{
    const float f = static_cast<float>(std::fabs(nominalUnits));
    return 2.0 * (static_cast<double>(std::nextafter(f, INFINITY)) - f);
}

// Figures taken from the records the file holds, read with the loader's
// own decoders.
void recordFigures(const GridHeader &h, const std::vector<unsigned char> &bytes, bool latticeKnown,
                   GridFileFacts *f)
{
    const std::int64_t available = (static_cast<std::int64_t>(bytes.size()) - kHeaderSize) / kRecordSize;
    f->recordsPresent = h.recordCount < available ? h.recordCount : available;
    const std::int64_t s = h.subdivisions;
    // Only where the header passed the loader's size checks.
    const std::int64_t stride = latticeKnown ? gridShape(h).rowStride : 1;
    const std::int64_t declared = latticeKnown ? samplesDeclared(gridShape(h)) : 0;
    for (std::int64_t i = 0; i < f->recordsPresent; ++i) {
        const GridRecord r = decodeRecord(bytes.data() + kHeaderSize + i * kRecordSize);
        const float xs = r.x;
        const float ys = r.y;
        const double dx = (r.shiftedX - xs) / K;
        const double dy = (r.shiftedY - ys) / K;
        if (std::isfinite(dx))
            add(&f->dx, dx);
        if (std::isfinite(dy))
            add(&f->dy, dy);
        if (!latticeKnown)
            continue;
        // The nominal place of sample i: row and column times 1/S degree.
        const std::int64_t row = i / stride;
        const std::int64_t col = i % stride;
        const double nominalX = static_cast<double>(std::int64_t{h.xMin} * kUnitsPerDegree) +
                                static_cast<double>(col) * K / static_cast<double>(s);
        const double nominalY = static_cast<double>(std::int64_t{h.yMin} * kUnitsPerDegree) +
                                static_cast<double>(row) * K / static_cast<double>(s);
        const double ex = std::fabs(xs - nominalX);
        const double ey = std::fabs(ys - nominalY);
        // Only the declared samples are ever a cell's lower corner, the one
        // position the lookup reads; those after serve with their offsets.
        if (i < declared && !(ex <= latticeTolerance(nominalX) && ey <= latticeTolerance(nominalY))) {
            if (f->offLattice++ == 0)
                f->firstOffLattice = i;
        }
        if (!(ex <= f->latticeDeparture)) {
            f->latticeDeparture = ex;
            f->latticeRecord = i;
            f->latticeAxis = 'x';
        }
        if (!(ey <= f->latticeDeparture)) {
            f->latticeDeparture = ey;
            f->latticeRecord = i;
            f->latticeAxis = 'y';
        }
    }
}

// The first S records' x positions inside their degree, as the loader
// takes them for the subdivision starts (grid units).
void subdivisionStarts(const GridHeader &h, const std::vector<unsigned char> &bytes, GridFileFacts *f)
{
    for (std::int64_t i = 0; i < h.subdivisions && i < f->recordsPresent && i < 64; ++i) {
        const float xs = readScaledFloat32(bytes.data() + kHeaderSize + i * kRecordSize);
        if (!startInRange(xs))
            f->starts.push_back(SubdivisionStart{false, 0});
        else
            f->starts.push_back(SubdivisionStart{true, static_cast<long long>(subdivisionStart(xs))});
    }
    f->moreStarts = h.subdivisions > 64 && f->recordsPresent > 64;
}

}  // namespace

FileRead readGridFile(const char *path, std::vector<unsigned char> *bytes, LoadFailure *why)
{
    *why = LoadFailure{};
    DravinLoadFailure failure = DRAVIN_LOAD_OK;
    std::int64_t size = 0;
    errno = 0;
    std::FILE *file = openGridFile(path, &size, &failure);
    if (file == nullptr) {
        why->code = failure;
        if (failure == DRAVIN_LOAD_CANNOT_OPEN) {
            why->systemError = errno != 0 ? errno : ENOENT;
            return FileRead::cannotOpen;
        }
        return FileRead::refused;
    }
    bytes->resize(static_cast<std::size_t>(size));
    const bool read = size == 0 || std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    const int readErrno = errno;
    std::fclose(file);
    if (!read) {
        why->code = DRAVIN_LOAD_READ_ERROR;
        why->systemError = readErrno;
        return FileRead::cannotRead;
    }
    return FileRead::read;
}

SystemFacts systemFacts(const GridTag &tag)
{
    SystemFacts s;
    s.gpsSystem = gpsSystem(tag);
    s.masSystem = masSystem(tag);
    s.gpsEpsg = gpsEpsg(tag);
    s.masEpsg = masEpsg(tag);
    s.gpsIsSourceTarget = tag.gpsIsSourceTarget;
    return s;
}

GridFileFacts inspectGridFile(const std::vector<unsigned char> &bytes)
{
    GridFileFacts f;
    f.size = static_cast<long long>(bytes.size());
    f.headerWhole = f.size >= kHeaderSize;
    if (!f.headerWhole)
        return f;
    const GridHeader h = decodeHeader(bytes.data());
    DravinLoadFailure reasons[kMaxHeaderProblems];
    const int problems = listHeaderProblems(h, f.size, reasons);
    f.headerProblems.assign(reasons, reasons + problems);

    f.subdivisions = h.subdivisions;
    f.recordCount = h.recordCount;
    f.xMin = h.xMin;
    f.xMax = h.xMax;
    f.yMin = h.yMin;
    f.yMax = h.yMax;
    for (int i = kTagOffset; i < kHeaderSize; ++i)
        f.fillerNotZero += bytes[static_cast<std::size_t>(i)] != 0;
    if (GridTag tag; decodeGridTag(bytes.data(), &tag)) {
        f.tagged = true;
        f.west = tag.west;
        f.south = tag.south;
        f.east = tag.east;
        f.north = tag.north;
        f.edgeTolerance = tag.edgeTolerance;
        f.systems = systemFacts(tag);
    }

    // Derived sizes only where the header makes them meaningful and they
    // fit 32-bit indices, as the loader requires.
    const GridShape shape = gridShape(h);
    f.shaped = shape.fitsIndices;
    if (f.shaped) {
        f.rowStride = shape.rowStride;
        f.rows = shape.rows;
        f.recordsDeclared = samplesDeclared(shape);
        f.recordsWithCorners = samplesWithCorners(shape);
    }
    if (h.recordCount >= 0 && h.recordCount <= (INT64_MAX - kHeaderSize) / kRecordSize)
        f.bytesNeeded = kHeaderSize + h.recordCount * kRecordSize;

    if (h.recordCount > 0)
        recordFigures(h, bytes, f.shaped, &f);
    if (h.subdivisions > 0 && f.recordsPresent > 0)
        subdivisionStarts(h, bytes, &f);

    // The file as the library loads it: the ranges come from the loaded
    // grid, as the lookup computes them.
    if (problems == 0) {
        OffsetGrid grid = {};
        const LoadResult loaded = loadGridFromMemory(bytes.data(), bytes.size(), &grid);
        if (succeeded(loaded)) {
            f.loads = true;
            const GridRange r = acceptedRange(grid);
            f.xFirst = r.xFirst;
            f.xLast = r.xLast;
            f.yFirst = r.yFirst;
            f.yLast = r.yLast;
        } else {
            f.recordProblem = LoadFailure{static_cast<int>(loaded.failure), loaded.record, 0};
        }
        releaseGrid(&grid);
    }
    f.middleLatitude = (static_cast<double>(h.yMin) + h.yMax) / 2;
    f.metresPerDegreeX = metresPerDegreeOfLongitude(f.middleLatitude);
    f.metresPerDegreeY = kMetresPerDegree;
    return f;
}

}  // namespace dravin::facade
