// Fuzz target for the importer's readers: the input is a source file, NTv2
// or GeoTIFF, told apart by content as the importer tells them, or (built
// with DRAVIN_FUZZ_NADCON) a NADCON pair, the .las then the .los, split in
// half; one binary per format is built so that each runs from its own
// corpus.  A refused file leaves no subgrid; an
// accepted one has consistent subgrids whose surface is finite at their
// nodes, and imports into a grid the library loads or refuses cleanly.
// The limits keep every allocation small, as a forged header may not make
// a reader ask for much.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "grid_import.h"
#include "nadcon_reader.h"
#include "offset_grid.h"

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    namespace imp = dravin::import;
    imp::ReadLimits limits;
    limits.maxNodes = 1 << 18;
    limits.maxSubgrids = 16;
    imp::SourceGrid g;
#ifdef DRAVIN_FUZZ_NADCON
    const std::size_t half = size / 2;
    const std::string why = imp::readNadconPair(data, half, data + half, size - half, "pair", &g, limits);
#else
    const std::string why = imp::readSourceBytes(data, size, &g, limits);
#endif
    if (!why.empty()) {
        require(g.subgrids.empty());
        return 0;
    }
    std::int64_t nodes = 0;
    for (std::size_t k = 0; k < g.subgrids.size(); ++k) {
        const imp::Subgrid &s = g.subgrids[k];
        require(s.columns >= 2 && s.rows >= 2 && s.lonStep > 0 && s.latStep > 0);
        require(std::isfinite(s.west) && std::isfinite(s.east()) && std::isfinite(s.south) && std::isfinite(s.north()));
        require(s.parent < static_cast<int>(k));
        const std::size_t n = static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.rows);
        require(s.latShift.size() == n && s.lonShift.size() == n);
        nodes += static_cast<std::int64_t>(n);
        for (std::size_t i = 0; i < n; ++i)
            require(std::isfinite(s.latShift[i]) && std::isfinite(s.lonShift[i]));
        double dx, dy;
        if (imp::sourceShift(g, s.west, s.south, &dx, &dy))
            require(!std::isnan(dx) && !std::isnan(dy));
    }
    require(nodes <= limits.maxNodes);

    imp::ImportOptions options;
    options.maxRecords = 1 << 16;
    imp::ImportPlan plan;
    if (!imp::planImport(g, options, &plan).empty())
        return 0;
    require(plan.recordCount <= options.maxRecords);
    const std::vector<unsigned char> bytes = imp::gridFileBytes(g, options, plan);
    require(bytes.size() == 128 + static_cast<std::size_t>(plan.recordCount) * 24);
    imp::Fidelity f;
    if (imp::measureFidelity(g, options, bytes, &f).empty())
        require(f.points > 0 && !std::isnan(f.maxDegrees));
    return 0;
}
