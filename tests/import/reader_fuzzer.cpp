// Fuzz target for the importer: the input is a source, NTv2, GeoTIFF, NTv1,
// CTable2 or a NADCON pair (the .las bytes, then the .los), told apart by
// content as the importer tells them; one binary per format is built so that each runs
// from its own corpus.  With the tool's own limits throughout, and the
// memory they allow checked here (heap_peak.h) instead of capping what the
// target may ask for:
//   - reading takes at most 32 MB plus 160 bytes for each byte of input
//     (a GeoTIFF's samples decode to at most 64 times the file and 1 MiB;
//     a node takes 8 bytes, a tile or a row buffer no more than its image);
//   - a refused source leaves no subgrid; an accepted one has consistent
//     subgrids whose surface is finite at their nodes;
//   - the plan keeps to the record limit the source's nodes allow;
//   - the import itself (records made as the loader checks them, fidelity
//     measured) takes at most 1.5 times the grid's (or grid set's) 24 bytes
//     a record, plus the source's nodes and 16 MB.  Grids past 2^21 records
//     (DRAVIN_FUZZ_MOST_RECORDS_MADE where a target sets it) are planned but
//     not made, to keep each run short.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "grid_import.h"
#include "heap_peak.h"

namespace {

namespace imp = dravin::import;

void require(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr std::int64_t kMB = 1 << 20;
#ifdef DRAVIN_FUZZ_MOST_RECORDS_MADE
constexpr std::int64_t kMostRecordsMade = DRAVIN_FUZZ_MOST_RECORDS_MADE;
#else
constexpr std::int64_t kMostRecordsMade = std::int64_t{1} << 21;
#endif

// Takes the bytes and drops them, as a file would take them.
class NullSink : public imp::GridSink {
public:
    bool open(std::int64_t) override { return true; }
    bool write(const unsigned char *, std::size_t n) override
    {
        written += static_cast<std::int64_t>(n);
        return true;
    }
    bool commit() override { return true; }
    std::string error() const override { return ""; }
    std::int64_t written = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const bool counted = heap_peak::measured();
    imp::ImportSummary summary;
    imp::SourceGrid &g = summary.source;
    heap_peak::reset();
    const imp::Outcome read = imp::readSource(data, size, &g);
    if (counted)
        require(heap_peak::peakSinceReset() <= 32 * kMB + 160 * static_cast<std::int64_t>(size));
    if (!read.ok()) {
        require(g.subgrids.empty() && !read.text.empty());
        return 0;
    }
    std::int64_t nodes = 0;
    for (std::size_t k = 0; k < g.subgrids.size(); ++k) {
        const imp::Subgrid &s = g.subgrids[k];
        require(s.columns >= 2 && s.rows >= 2 && s.lonStep >= 1e-6 && s.latStep >= 1e-6);
        require(std::isfinite(s.west) && std::isfinite(s.east()) && std::isfinite(s.south) && std::isfinite(s.north()));
        require(s.parent < static_cast<int>(k));
        const std::size_t n = static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.rows);
        require(s.latShift.size() == n && s.lonShift.size() == n);
        nodes += static_cast<std::int64_t>(n);
        for (std::size_t i = 0; i < n; ++i)
            require(std::isfinite(s.latShift[i]) && std::isfinite(s.lonShift[i]));
        double dx, dy;
        if (imp::sourceShift(g, s.west, s.south, &dx, &dy))
            require(std::isfinite(dx) && std::isfinite(dy));
    }
    require(nodes <= imp::ReadLimits().maxNodes);

    const imp::ImportOptions options;
    imp::ImportPlan plan;
    if (!imp::planSource(g, options, &plan).ok())
        return 0;
    require(plan.recordCount <= imp::recordLimit(g, options));
    if (plan.recordCount > kMostRecordsMade)
        return 0;

    NullSink sink;
    heap_peak::reset();
    const imp::Outcome made = imp::importRead(options, &sink, &summary);
    // A source one lattice can't hold faithfully is made a grid set, of
    // its own nodes and a row a subgrid.
    const std::int64_t records = summary.isSet ? summary.setPlan.records : plan.recordCount;
    if (counted)
        require(heap_peak::peakSinceReset() <= records * 36 + nodes * 8 + 16 * kMB);
    require(made.ok() || !made.text.empty());
    if (made.ok() || made.status == imp::Status::notFaithful)
        require(sink.written == (summary.isSet ? summary.setPlan.bytes : 128 + plan.recordCount * 24));
    if (made.ok())
        require(summary.fidelity.points > 0 && summary.fidelity.maxMetres <= options.maxErrorMetres);
    return 0;
}
