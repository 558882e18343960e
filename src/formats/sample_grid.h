// A grid file from samples on the 1/S-degree lattice, as `dravin make`
// builds one from a table: the bounds inferred from the samples, every
// sample the grid needs there exactly once, the records in the file's order.
#ifndef DRAVIN_FORMATS_SAMPLE_GRID_H
#define DRAVIN_FORMATS_SAMPLE_GRID_H

#include <cstdint>
#include <string>
#include <vector>

#include "grid_format.h"

namespace dravin {

// A sample in degrees: x the longitude, y the latitude, shifted the same
// point in the Mas system.  line is where the caller read it, for the
// faults that name a sample.
struct GridSample {
    double x, y, shiftedX, shiftedY;
    std::uint64_t line;
};

// The lattice coordinate of v (degrees times S), or false when v, as the
// file stores it (float32), lies more than one float32 step from the
// nominal position's float32: more than the rounding of the position and
// of a table's text.
bool latticeIndex(double v, std::int64_t subdivisions, std::int64_t *index);

struct SampleGrid {
    GridHeader header;
    bool extraRow;  // the row above the bounds and the record after it
    std::vector<unsigned char> bytes;
};

// Why samples make no grid: the text, and the line of the sample it names
// (0 when it names none).
struct SampleGridFault {
    std::uint64_t line;
    std::string text;
};

// The bounds are the whole degrees of the lowest samples and one degree
// above the whole degree of the highest.  The extra row (y = yMax, every
// column) and the record after it (x = xMin, y = yMax + 1/S) are written
// when the samples hold them.  The first missing or duplicate sample is
// named.  The bytes are not loaded: the caller puts them through the
// loader's checks.  Returns false with *fault set.
bool buildSampleGrid(std::int64_t subdivisions, std::vector<GridSample> samples, SampleGrid *grid,
                     SampleGridFault *fault);

}  // namespace dravin

#endif
