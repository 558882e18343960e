// A grid file from samples, checked by the loader before anyone writes it.
#include "earth_bounds.h"
#include "grid_facade.h"
#include "grid_loader.h"
#include "offset_grid.h"
#include "sample_grid.h"

namespace dravin::facade {

bool latticeIndex(double v, std::int64_t subdivisions, std::int64_t *index)
{
    // The qualified name is needed: unqualified, the call would find this function again and
    // recurse without end.
    return dravin::latticeIndex(v, subdivisions, index);
}

bool makeGrid(std::int64_t subdivisions, const std::vector<Sample> &samples, MadeGrid *made, MakeFault *fault)
{
    std::vector<GridSample> grid;
    grid.reserve(samples.size());
    for (const Sample &s : samples)
        grid.push_back(GridSample{s.x, s.y, s.shiftedX, s.shiftedY, s.line});
    SampleGrid built;
    if (SampleGridFault why; !buildSampleGrid(subdivisions, std::move(grid), &built, &why)) {
        *fault = MakeFault{why.line, why.text};
        return false;
    }
    // Samples on the Earth: the rows up to the extra row, every column.
    const GridHeader &bounds = built.header;
    // The last column lies one step short of xMax, and so does the last row unless there is an
    // extra row: with 10 subdivisions and yMax 52, it is at 51.9, or at 52 with the extra row.
    const double step = 1.0 / static_cast<double>(subdivisions);
    if (std::string off = offTheEarth(bounds.xMin, bounds.yMin, bounds.xMax - step,
                                      bounds.yMax - (built.extraRow ? 0.0 : step));
        !off.empty()) {
        *fault = MakeFault{0, "samples at " + off};
        return false;
    }
    // A trial load for its verdict only, so the grid is released at once, whether or not it
    // loaded; loaded keeps the code and record for the text below.
    OffsetGrid check = {};
    const LoadResult loaded = loadGridFromMemory(built.bytes.data(), built.bytes.size(), &check);
    releaseGrid(&check);
    if (!succeeded(loaded)) {
        *fault = MakeFault{0, "the grid would be refused: " +
                                  failureText(LoadFailure{static_cast<int>(loaded.failure), loaded.record, 0})};
        return false;
    }
    // Reached only once every check has passed, so a failure leaves *made as the caller passed it.
    const GridHeader &h = built.header;
    made->subdivisions = h.subdivisions;
    made->recordCount = h.recordCount;
    made->xMin = h.xMin;
    made->xMax = h.xMax;
    made->yMin = h.yMin;
    made->yMax = h.yMax;
    made->extraRow = built.extraRow;
    made->bytes = std::move(built.bytes);
    return true;
}

}  // namespace dravin::facade
