// Importing offset grids made by other software (NTv2 files, GeoTIFF
// horizontal offset grids) into Dravin's grid file: read the source into
// subgrids, choose the lattice, frame, margin and fill, produce the grid
// file's bytes, and measure how closely they reproduce the source.  Inside
// the importer only: the tool and the Python package call the one library
// call on it, dravin_import.h (import_api.cpp).
#ifndef DRAVIN_IMPORT_GRID_IMPORT_H
#define DRAVIN_IMPORT_GRID_IMPORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grid_set_format.h"
#include "outcome.h"

namespace dravin {
struct OffsetGrid;
struct GridSet;
}

namespace dravin::import {

// One subgrid: nodes on a regular lattice, longitudes positive east.  Node
// (column, row) lies at (west + column * lonStep, south + row * latStep);
// shifts run row by row from the south, west to east inside a row.
struct Subgrid {
    std::string name;
    double west, south;        // degrees, the south-west node
    double lonStep, latStep;   // degrees, > 0
    std::int32_t columns, rows;
    int parent;                // index of the enclosing subgrid, -1 for none
    double unitDegrees;        // degrees per unit of the stored shifts
    std::vector<float> latShift, lonShift;  // lonShift positive east

    double east() const { return west + (columns - 1) * lonStep; }
    double north() const { return south + (rows - 1) * latStep; }
};

struct SubgridIndex;

struct SourceGrid {
    std::string format;             // the reader's name: "NTv2", "GeoTIFF"
    std::vector<Subgrid> subgrids;  // parents before their children
    std::string sourceName, targetName;  // the two systems, when given
    int sourceEpsg = 0, targetEpsg = 0;  // their EPSG codes, 0 where unknown
    std::int64_t sourceBytes = 0;   // the size of what was read
    // Buckets of subgrids by extent, made by readSource, so that a
    // lookup does not scan every subgrid; without it they are scanned.
    std::shared_ptr<const SubgridIndex> index;

    std::int64_t nodes() const;
};

// Bounds on what a reader may allocate, so that a forged header is refused
// before any large allocation.
struct ReadLimits {
    std::int64_t maxNodes = 100000000;  // all subgrids together
    int maxSubgrids = 100000;
    std::int64_t maxRecords = 0;        // the caller's record limit, 0 for none
};

// The most bytes a source of sourceBytes may decode to:
// kMostDecodedPerSourceByte times its size and kDecodedFloorBytes more
// (published GeoTIFF grids, DEFLATE with a predictor, decode to at most 5
// times theirs), or 24 bytes a record of the caller's record limit, as
// much memory as the grid it allows.
std::uint64_t mostDecodedBytes(std::uint64_t sourceBytes, const ReadLimits &limits);
constexpr std::uint64_t kMostDecodedPerSourceByte = 64;
constexpr std::uint64_t kDecodedFloorBytes = std::uint64_t{1} << 20;

// The most bytes a source file may have: more than the largest NTv2 file
// the node limit allows (10^8 nodes, 1.6 GB), so that a stream or a file
// of junk is not read whole before a reader can refuse it.
constexpr std::int64_t kMostSourceBytes = std::int64_t{4} << 30;

// A GeoTIFF's strip or tile may decode to at most this many times its
// stored bytes: deflate, the strongest of TIFF's usual codecs on such
// data, stops short of 1032 to 1.  A forged size is refused before it
// sizes a buffer.  And an image may have at most this many samples a
// pixel (offset grids carry a few bands: the two offsets, perhaps their
// accuracies), so that a forged count does not size the buffers.
constexpr std::uint64_t kMostExpansion = 1024;
constexpr int kMostSamplesPerPixel = 64;
// The most bytes a GeoTIFF's strip or tile may decode to, PROJ's own limit
// (it reads no grid with larger blocks).
constexpr std::uint64_t kMostBlockBytes = std::uint64_t{64} * 1024 * 2014;
// The largest shift an NTv1 file's doubles may hold, arc-seconds (a
// quarter of the globe is 324 000): a larger value is no shift at all.
constexpr double kMostNtv1Seconds = 1e6;

// The read limits of an import with these options.
struct ImportOptions;
ReadLimits readLimitsFor(const ImportOptions &options);

// What an import step gives (outcome.h): the codes of dravin_import.h.
using dravin::Outcome;
using dravin::Status;

// Reads an NTv2 file (either byte order), a GeoTIFF offset grid, an NTv1
// or CTable2 file or a NADCON pair (the .las bytes, then the .los) from its
// bytes, telling them apart by content (source_formats.cpp lists the readers), and checks what
// every grid needs of the result.
Outcome readSource(const unsigned char *bytes, std::size_t size, SourceGrid *out,
                   const ReadLimits &limits = ReadLimits());
// The source file at path, read through one open; a NADCON file and its
// pair beside it (NAME.las and NAME.los, either named).  *sourceBytes is
// what was read.
Outcome readSourcePath(const std::string &path, SourceGrid *out, const ReadLimits &limits, std::int64_t *sourceBytes);

// The source's shift at (lon, lat), degrees: from the finest subgrid that
// holds the point, as PROJ chooses it.  False outside every subgrid.
bool sourceShift(const SourceGrid &grid, double lon, double lat, double *dLon, double *dLat);

// The source's extent: the box around its top-level subgrids, degrees.
struct Extent {
    double west, south, east, north;
};
Extent sourceExtent(const SourceGrid &grid);

// Which side of the source is Dravin's GPS side.  With source, getMas is
// the source's forward shift; with target it is the source's inverse.
enum class GpsSide { source, target };
// How the cells beyond the source extent are filled.  taper: the value at
// the nearest edge over the first half of the margin, falling linearly to
// no shift over the second half, and no shift beyond; a host calling
// getMas there sees no step, and a point beyond the margin passes through
// as if outside.  edge: the value at the nearest edge over the whole
// frame.  zero: no shift.
enum class Fill { taper, edge, zero };

struct ImportOptions {
    std::int32_t subdivisions = 0;   // 0: the least common multiple of the source
    std::int32_t marginCells = -1;   // < 0: 1 + ceil(largest shift * S), twice
                                     // that for the taper fill
    Fill fill = Fill::taper;
    GpsSide gps = GpsSide::source;
    std::int64_t maxRecords = 0;     // 0: recordLimit's automatic one
    double maxErrorMetres = 0.001;   // the fidelity an import must reach
    int gpsEpsg = 0, masEpsg = 0;    // the sides' EPSG codes, 0: the source's
};

// The most records a grid of this source may have: maxRecords when given,
// else kRecordsPerSourceByte records a byte of the source, within
// kAutomaticRecordFloor and kAutomaticRecordCeiling, so that what a source
// costs follows its own size (published grids take at most 4 records a
// byte).
std::int64_t recordLimit(const SourceGrid &grid, const ImportOptions &options);
constexpr std::int64_t kRecordsPerSourceByte = 32;
constexpr std::int64_t kAutomaticRecordCeiling = 200000000;  // 4.8 GB of file
constexpr std::int64_t kAutomaticRecordFloor = 1000000;

// The lattice and frame of the grid an import writes.
struct ImportPlan {
    std::int32_t subdivisions;
    std::int32_t xMin, xMax, yMin, yMax;  // whole degrees
    std::int32_t marginCells;
    std::int32_t holdCells;               // of the margin, those that hold the
                                          // edge value before the taper
    std::int64_t rowStride, rows;         // rows written, the extra row included
    std::int64_t recordCount;
    bool exactLattice;                    // S is a multiple of the natural S
    std::int32_t naturalSubdivisions;     // 0 when past the int32 range
    double largestShift;                  // degrees, on either axis
    Extent extent;
};

// The least common multiple of the denominators of every spacing and edge,
// as exact fractions of a degree: every source node is then a sample.  0
// with why set when there is none below 2^31.
std::int32_t naturalSubdivisions(const SourceGrid &grid, std::string *why);

// Chooses S, the frame and the margin.  A lattice too large for the file's indices or for maxRecords is refused with
// the largest S that would fit offered as a resampling.
Outcome planSource(const SourceGrid &grid, const ImportOptions &options, ImportPlan *plan);

// The tag's systems (grid_tag.h) as the import writes them, for a grid
// and a set alike: the source's names and codes, and which is GPS.
void nameSystems(const SourceGrid &grid, GpsSide gps, dravin::GridTag *tag);

// The grid file's bytes for a plan, made as they are read: the header
// with the defined-area tag, every record of the frame row by row, the
// extra row and the record after it.  Holds one row and the lattice's
// positions, never the whole file.
class GridRecords {
public:
    GridRecords(const SourceGrid &grid, const ImportOptions &options, const ImportPlan &plan);
    std::int64_t size() const { return size_; }
    // Copies the next bytes, up to n, into out; returns how many (fewer
    // only at the end).
    std::size_t read(unsigned char *out, std::size_t n);

private:
    void makeRow();

    const SourceGrid &grid_;
    const ImportOptions &options_;
    const ImportPlan &plan_;
    std::int64_t size_;
    std::vector<float> xs_, xUnits_, ys_, yUnits_;
    std::vector<unsigned char> pending_;  // the header, then one row
    std::size_t pendingAt_ = 0;
    std::int64_t nextRow_ = 0;
};

// The whole file's bytes at once (for tests and small grids).
std::vector<unsigned char> gridFileBytes(const SourceGrid &grid, const ImportOptions &options,
                                         const ImportPlan &plan);

// How closely a grid reproduces the source: the lookup on the loaded grid
// against the source's surface at every source node and every source cell
// centre (on the GPS side the options name).
struct Fidelity {
    double maxDegrees;   // largest difference on either axis
    double maxMetres;    // largest distance, on a sphere of 6371 km
    double worstLon, worstLat;  // where it is largest
    std::int64_t points;        // points compared
    std::int64_t outside;       // of them, outside the loaded grid
};

// Measures a grid loaded through the library's own checks.
Fidelity measureFidelity(const SourceGrid &grid, const ImportOptions &options, const dravin::OffsetGrid &loaded);
// Loads bytes through those checks and measures; damaged, with the
// loader's reason, where the file does not load.
Outcome measureFidelity(const SourceGrid &grid, const ImportOptions &options, const std::vector<unsigned char> &bytes,
                        Fidelity *out);

// Where an import's grid file goes: a file put in place whole, or memory.
// Each returns false with error() set on failure; nothing is kept unless
// commit() succeeds.
class GridSink {
public:
    virtual ~GridSink() = default;
    virtual bool open(std::int64_t bytes) = 0;
    virtual bool write(const unsigned char *data, std::size_t n) = 0;
    virtual bool commit() = 0;
    virtual std::string error() const = 0;
};

// A grid set (grid_set_format.h): one member a subgrid, on its own
// lattice, in the source's order (parents before their children).
struct SetMemberPlan {
    std::int32_t xMin, yMin;    // the first node, in the member's cells
    std::int32_t columns, rows; // the subgrid's nodes
    std::int64_t recordCount;   // with the extra row and the record after it
};
struct SetPlan {
    std::vector<SetMemberPlan> members;
    std::int64_t records = 0;   // all members together
    std::int64_t bytes = 0;     // the file's size
};

// Why a set is written where one lattice is planned: a child that
// disagrees with its parent on its edges, which one lattice would smear
// over a cell; "" when none does.
std::string childDisagreement(const SourceGrid &grid);

// Whether an import writes a set: more than one subgrid, no S, record
// limit or GPS side asked that only one lattice has, and the single plan
// refused for its size (its lattice past the automatic limits) or
// unfaithful at a child's edges.
bool wantsSet(const SourceGrid &grid, const ImportOptions &options, const Outcome &singlePlan);

// Each subgrid's member, within the record limit.
Outcome planSet(const SourceGrid &grid, const ImportOptions &options, SetPlan *plan);

// The set file's bytes, made as they are read: header, directory, then
// each member's header (the first naming the systems) and records.
class SetRecords {
public:
    SetRecords(const SourceGrid &grid, const ImportOptions &options, const SetPlan &plan);
    std::int64_t size() const { return plan_.bytes; }
    std::size_t read(unsigned char *out, std::size_t n);

private:
    void makeNext();

    const SourceGrid &grid_;
    const ImportOptions &options_;
    const SetPlan &plan_;
    SetEntry first_{};                    // the first member's entry, for its tag
    std::vector<unsigned char> pending_;  // the directory, then a member's header or row
    std::size_t pendingAt_ = 0;
    std::size_t member_ = 0;
    std::int64_t row_ = -1;               // -1: the member's header next
};

// The loaded set against the source's surface at every source node and
// cell centre, each answered by the member PROJ would take.
Fidelity measureSetFidelity(const SourceGrid &grid, const dravin::GridSet &set);

// What an import did, for the report.
struct ImportSummary {
    SourceGrid source;   // its subgrids released once the grid is made
    std::int64_t sourceNodes = 0;
    int subgrids = 0;
    ImportPlan plan{};
    bool planned = false;
    Fidelity fidelity{};
    bool measured = false;
    bool isSet = false;  // a grid set was written, as setPlan has it
    SetPlan setPlan;
};

// The whole import of a source's bytes: read, plan, stream the records
// through the loader's checks into sink, measure, and commit only when the
// grid is as faithful as options ask.  release, when given, is called once
// the bytes are read, so that a caller's copy of them can go before the
// grid is made.
Outcome importSource(const unsigned char *bytes, std::size_t size, const ImportOptions &options, GridSink *sink,
                     ImportSummary *summary);
// The same for a source already read into summary->source.
Outcome importRead(const ImportOptions &options, GridSink *sink, ImportSummary *summary);

}  // namespace dravin::import

#endif
