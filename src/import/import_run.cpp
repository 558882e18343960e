// One import from a source's bytes to a sink: the records are made as the
// loader reads them, and the sink gets the same bytes, so that the grid is
// checked and measured without a second copy of it, and kept only when it
// is as faithful as asked.
#include <cmath>
#include <cstdio>

#include "grid_import.h"
#include "grid_loader.h"
#include "grid_set.h"
#include "offset_grid.h"

namespace dravin::import {
namespace {

// The loader's source: the records as GridRecords makes them, each block
// passed on to the sink as it goes.
template <class Records>
struct Tee {
    Records *records;
    GridSink *sink;
    bool failed;
};

template <class Records>
std::size_t teeRead(void *context, unsigned char *buffer, std::size_t bytes)
{
    Tee<Records> *t = static_cast<Tee<Records> *>(context);
    if (t->failed)
        return 0;
    const std::size_t n = t->records->read(buffer, bytes);
    if (n > 0 && !t->sink->write(buffer, n)) {
        t->failed = true;
        return 0;
    }
    return n;
}

std::string millimetres(double metres)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3g mm", metres * 1000.0);
    return text;
}

// The fidelity's verdict, and the commit when it passes.
Outcome judge(const ImportOptions &options, GridSink *sink, const ImportSummary &sum)
{
    const Fidelity &f = sum.fidelity;
    if (!(f.maxMetres <= options.maxErrorMetres)) {
        char where[96];
        std::snprintf(where, sizeof where, " at lon %.9f lat %.9f", f.worstLon, f.worstLat);
        std::string text = "the grid departs from the source by " + millimetres(f.maxMetres) + where +
                           ", more than the " + millimetres(options.maxErrorMetres) + " allowed";
        if (!sum.isSet && !sum.plan.exactLattice)
            text += "; S = " + std::to_string(sum.plan.subdivisions) + " resamples the source between its nodes";
        if (options.gps == GpsSide::target)
            text += "; with GPS on the target side the grid approximates the source's inverse";
        text += " (a larger limit, --max-error MM, accepts it)";
        return Outcome(Status::notFaithful, text);
    }
    if (!sink->commit())
        return Outcome(Status::cannotWrite, sink->error());
    return Outcome();
}

// A set: each subgrid a member on its own lattice, loaded through the
// set's checks as the bytes go to the sink, then measured as a whole.
Outcome importSet(const ImportOptions &options, GridSink *sink, ImportSummary *summary)
{
    ImportSummary &sum = *summary;
    Outcome o = planSet(sum.source, options, &sum.setPlan);
    if (!o.ok())
        return o;
    sum.isSet = true;
    sum.planned = true;
    SetRecords records(sum.source, options, sum.setPlan);
    if (!sink->open(records.size()))
        return Outcome(Status::cannotWrite, sink->error());
    Tee<SetRecords> tee{&records, sink, false};
    const GridSource source = {teeRead<SetRecords>, &tee, records.size()};
    OffsetGrid single = {};
    GridSet set = {};
    bool isSet = false;
    const LoadResult r = loadGridOrSet(source, &single, nullptr, &set, &isSet);
    releaseGrid(&single);
    if (tee.failed) {
        releaseGridSet(&set);
        return Outcome(Status::cannotWrite, sink->error());
    }
    if (!succeeded(r)) {
        char why[160];
        describeLoadFailure(r, why, sizeof why);
        if (r.failure == DRAVIN_LOAD_OUT_OF_MEMORY)
            return Outcome(Status::outOfMemory, std::string("out of memory for the set's ") +
                                                    std::to_string(sum.setPlan.records) + " records");
        return Outcome(Status::damaged, std::string("the grid set would be refused: ") + why);
    }
    sum.fidelity = measureSetFidelity(sum.source, set);
    sum.measured = true;
    releaseGridSet(&set);
    return judge(options, sink, sum);
}

}  // namespace

Outcome importSource(const unsigned char *bytes, std::size_t size, const ImportOptions &options, GridSink *sink,
                     ImportSummary *summary)
{
    const Outcome o = readSource(bytes, size, &summary->source, readLimitsFor(options));
    return o.ok() ? importRead(options, sink, summary) : o;
}

Outcome importRead(const ImportOptions &options, GridSink *sink, ImportSummary *summary)
{
    ImportSummary &sum = *summary;
    // Codes given for a side take the place of the source's.
    const bool gpsIsSource = options.gps == GpsSide::source;
    if (options.gpsEpsg > 0)
        (gpsIsSource ? sum.source.sourceEpsg : sum.source.targetEpsg) = options.gpsEpsg;
    if (options.masEpsg > 0)
        (gpsIsSource ? sum.source.targetEpsg : sum.source.sourceEpsg) = options.masEpsg;
    sum.sourceNodes = sum.source.nodes();
    sum.subgrids = static_cast<int>(sum.source.subgrids.size());
    Outcome o = planSource(sum.source, options, &sum.plan);
    if (wantsSet(sum.source, options, o))
        return importSet(options, sink, summary);
    if (!o.ok())
        return o;
    sum.planned = true;

    GridRecords records(sum.source, options, sum.plan);
    if (!sink->open(records.size()))
        return Outcome(Status::cannotWrite, sink->error());
    Tee<GridRecords> tee{&records, sink, false};
    const GridSource source = {teeRead<GridRecords>, &tee, records.size()};
    OffsetGrid loaded = {};
    const LoadResult r = loadGrid(source, &loaded);
    if (tee.failed) {
        releaseGrid(&loaded);
        return Outcome(Status::cannotWrite, sink->error());
    }
    if (!succeeded(r)) {
        char why[160];
        describeLoadFailure(r, why, sizeof why);
        if (r.failure == DRAVIN_LOAD_OUT_OF_MEMORY)
            return Outcome(Status::outOfMemory, std::string("out of memory for the grid's ") +
                                                    std::to_string(sum.plan.recordCount) + " records");
        return Outcome(Status::damaged, std::string("the grid would be refused: ") + why);
    }
    sum.fidelity = measureFidelity(sum.source, options, loaded);
    sum.measured = true;
    releaseGrid(&loaded);
    return judge(options, sink, sum);
}

}  // namespace dravin::import
