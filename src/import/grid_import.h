// Importing offset grids made by other software (NTv2 files, GeoTIFF
// horizontal offset grids) into Dravin's grid file: read the source into
// subgrids, choose the lattice, frame, margin and fill, produce the grid
// file's bytes, and measure how closely they reproduce the source.  The
// tool, the grid API and the Python package all call this one interface.
#ifndef DRAVIN_IMPORT_GRID_IMPORT_H
#define DRAVIN_IMPORT_GRID_IMPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

enum class SourceFormat { ntv2, geotiff, nadcon };

struct SourceGrid {
    SourceFormat format;
    std::vector<Subgrid> subgrids;  // parents before their children
    std::string sourceName, targetName;  // the two systems, when given
};

// Bounds on what a reader may allocate, so that a forged header is refused
// before any large allocation.
struct ReadLimits {
    std::int64_t maxNodes = 100000000;  // all subgrids together
    int maxSubgrids = 100000;
};

// Reads an NTv2 file (either byte order) or a GeoTIFF offset grid from its
// bytes, telling them apart by content; a NADCON pair (.las and .los) by
// the path of either file.  Returns "" or why not.
std::string readSourceBytes(const unsigned char *bytes, std::size_t size, SourceGrid *out,
                            const ReadLimits &limits = ReadLimits());
std::string readSourceFile(const std::string &path, SourceGrid *out,
                           const ReadLimits &limits = ReadLimits());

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
// How the cells beyond the source extent are filled.
enum class Fill { edge, zero };

struct ImportOptions {
    std::int32_t subdivisions = 0;   // 0: the least common multiple of the source
    std::int32_t marginCells = -1;   // < 0: 1 + ceil(largest shift * S)
    Fill fill = Fill::edge;
    GpsSide gps = GpsSide::source;
    std::int64_t maxRecords = 200000000;  // 4.8 GB of file
};

// The lattice and frame of the grid an import writes.
struct ImportPlan {
    std::int32_t subdivisions;
    std::int32_t xMin, xMax, yMin, yMax;  // whole degrees
    std::int32_t marginCells;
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

// Chooses S, the frame and the margin.  Returns "" or why not; a lattice
// too large for the file's indices or for maxRecords is refused with the
// largest S that would fit offered as a resampling.
std::string planImport(const SourceGrid &grid, const ImportOptions &options, ImportPlan *plan);

// The grid file's bytes for a plan: the header with the defined-area tag,
// every record of the frame, the extra row and the record after it.
std::vector<unsigned char> gridFileBytes(const SourceGrid &grid, const ImportOptions &options,
                                         const ImportPlan &plan);

// How closely a grid file reproduces the source: the lookup on the loaded
// file against the source's surface at every source node and every source
// cell centre (on the GPS side the options name).
struct Fidelity {
    double maxDegrees;   // largest difference on either axis
    double maxMetres;    // largest distance, on a sphere of 6371 km
    double worstLon, worstLat;  // where it is largest
    std::int64_t points;        // points compared
    std::int64_t outside;       // of them, outside the loaded grid
};

// Loads bytes through the library's own checks (it becomes the process's
// grid) and measures.  Returns "" or why the file does not load.
std::string measureFidelity(const SourceGrid &grid, const ImportOptions &options,
                            const std::vector<unsigned char> &bytes, Fidelity *out);

}  // namespace dravin::import

#endif
