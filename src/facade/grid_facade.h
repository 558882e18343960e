// The one way into the library for the command-line tool, beside the
// public headers: grids opened with their header, a failed load told in
// words, exports (window, bytes, file), a grid file's figures for info, a
// grid made from samples, and the atomic output file.  The grid API opens
// and exports through the same calls.  Only public and standard types
// cross it; the tool includes no other header of the library.
#ifndef DRAVIN_FACADE_GRID_FACADE_H
#define DRAVIN_FACADE_GRID_FACADE_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dravin_grid.h"
#include "outcome.h"

namespace dravin::facade {

// ---- opening -------------------------------------------------------------

// Why a grid did not open: the load's code, the record it names, and the
// system's reason where a file could not be opened or read.
struct LoadFailure {
    int code = DRAVIN_LOAD_OK;
    long long record = -1;  // -1: the code names no record
    int systemError = 0;    // errno; 0: none
};

// The grid file at path, or a grid file's bytes, loaded with every check
// LoadFile makes, with the defined area its header carries.
// dravin_grid_open and dravin_grid_open_memory are these.  Null with *why
// set (why may be null).
DravinGrid *openGrid(const char *path, LoadFailure *why);
DravinGrid *openGridMemory(const void *bytes, std::size_t size, LoadFailure *why);

// The grid handle, closed when it goes.
struct GridCloser {
    void operator()(DravinGrid *grid) const { dravin_grid_close(grid); }
};
using GridHandle = std::unique_ptr<DravinGrid, GridCloser>;

// The words of a failed load: the code's text with the record it names
// ("record 3 is not finite in grid units"), and the system's reason in
// parentheses ("cannot open the file (No such file or directory)").
std::string failureText(const LoadFailure &why);

// ---- exporting -----------------------------------------------------------

// The grid's offsets in format (DRAVIN_EXPORT_NTV2 or DRAVIN_EXPORT_GEOTIFF)
// over its export window: an imported grid's source extent, else its
// accepted range.  name goes into GeoTIFF's grid_name ("": "dravin").
// Failures: unavailable (GeoTIFF without libtiff), outOfMemory, cannotWrite.
Outcome exportBytes(const DravinGrid &grid, int format, const std::string &name, std::vector<unsigned char> *bytes);

// The same put in place at path whole or not at all ("-": standard
// output).  programSignals: the tool's own run, whose interruption removes
// the unfinished file; a library leaves the signals alone.
Outcome exportFile(const DravinGrid &grid, int format, const char *path, const std::string &name,
                   bool programSignals);

// ---- output files --------------------------------------------------------

// A file written beside its place and renamed into it once whole
// (src/output/output_file.h has the rules), with the signals handled as
// the tool's own: an interrupted run leaves no file behind.  "-" is
// standard output.
class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    // Each returns false after a failure; error() then says why.
    bool open(const char *path);
    bool write(const void *data, std::size_t n);
    bool commit();
    const std::string &error() const;

private:
    struct File;
    std::unique_ptr<File> file_;
};

// Writes n bytes as the file at path, whole or not at all.
Outcome writeWholeFile(const char *path, const void *data, std::size_t n);

// ---- a grid file's figures (dravin info) ---------------------------------

// How a grid file opens for reading: read whole into bytes; cannot be
// opened (systemError set); refused before reading (not a regular file:
// code); cannot be read (systemError).
enum class FileRead { read, cannotOpen, refused, cannotRead };
FileRead readGridFile(const char *path, std::vector<unsigned char> *bytes, LoadFailure *why);

struct ValueRange {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool empty() const { return low > high; }
};

// A first-row record's subdivision start, as the loader takes it.
struct SubdivisionStart {
    bool inRange;     // false: x too large for a start
    long long units;  // grid units
};

// The two systems a grid's tag or a set's first member names.
struct SystemFacts {
    std::string gpsSystem, masSystem;  // "" when not named
    int gpsEpsg = 0, masEpsg = 0;      // their EPSG codes, 0 where unknown
    bool gpsIsSourceTarget = false;
};

// What a grid file holds, read with the loader's own decoders, and
// whether and how it loads.
struct GridFileFacts {
    long long size = 0;
    bool headerWhole = false;  // the file holds the 128 header bytes
    // The header.
    int subdivisions = 0;
    long long recordCount = 0;
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    std::size_t fillerNotZero = 0;  // bytes 28 to 127 that are not zero
    // The defined-area tag in those bytes.
    bool tagged = false;
    double west = 0, south = 0, east = 0, north = 0, edgeTolerance = 0;
    SystemFacts systems;
    // The lattice, where the header's shape fits 32-bit indices.
    bool shaped = false;
    long long rowStride = 0, rows = 0, recordsDeclared = 0, recordsWithCorners = 0;
    // The bytes the declared records need; bytesNeeded < 0 when the count
    // makes no size.
    long long bytesNeeded = -1;
    // The records the file holds, of those declared.
    long long recordsPresent = 0;
    ValueRange dx, dy;  // offsets, degrees, finite ones only
    double latticeDeparture = 0;  // grid units, the largest
    long long latticeRecord = -1;
    char latticeAxis = 'x';
    long long offLattice = 0;  // declared samples further off than float32 rounding
    long long firstOffLattice = -1;
    std::vector<SubdivisionStart> starts;  // the first up to 64
    bool moreStarts = false;
    // Loading: the header's faults, each; else the records' first fault.
    std::vector<int> headerProblems;
    LoadFailure recordProblem;  // code DRAVIN_LOAD_OK: none
    bool loads = false;
    double xFirst = 0, xLast = 0, yFirst = 0, yLast = 0;  // the accepted range
    double middleLatitude = 0;
    double metresPerDegreeX = 0, metresPerDegreeY = 0;  // at the middle latitude, sphere
};

GridFileFacts inspectGridFile(const std::vector<unsigned char> &bytes);

// A grid set's members, from its directory, and whether it loads.
struct SetMemberFacts {
    std::string name;
    int parent = -1;  // -1: top level
    double west = 0, south = 0, east = 0, north = 0;
    double lonStep = 0, latStep = 0;  // degrees
    long long records = 0;
};

struct GridSetFacts {
    bool isSet = false;  // the bytes open with a set's mark
    std::vector<SetMemberFacts> members;  // those the directory holds, in its order
    bool named = false;   // the first member names the systems
    SystemFacts systems;
    LoadFailure failure;  // code DRAVIN_LOAD_OK: it loads
};

GridSetFacts inspectGridSet(const std::vector<unsigned char> &bytes);

// ---- a grid made from samples (dravin make) --------------------------------

// A sample in degrees: the point, the same point in the Mas system, and
// the line it was read from.
struct Sample {
    double x, y, shiftedX, shiftedY;
    std::uint64_t line;
};

// The lattice coordinate of v (degrees times S), or false when v as the
// file stores it lies off the 1/S-degree lattice (sample_grid.h).
bool latticeIndex(double v, std::int64_t subdivisions, std::int64_t *index);

struct MadeGrid {
    int subdivisions = 0;
    long long recordCount = 0;
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool extraRow = false;
    std::vector<unsigned char> bytes;
};

// Why samples make no grid: the text, and the line of the sample it names
// (0: none).
struct MakeFault {
    std::uint64_t line = 0;
    std::string text;
};

// The grid file the samples make, loaded once through the library's checks.
// False with *fault set.
bool makeGrid(std::int64_t subdivisions, const std::vector<Sample> &samples, MadeGrid *made, MakeFault *fault);

}  // namespace dravin::facade

#endif
