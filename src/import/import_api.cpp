// The importer's C interface (dravin_import.h): one call from a source to a
// grid file or to bytes in memory.  No exception leaves it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dravin_import.h"
#include "grid_format.h"
#include "grid_import.h"
#include "grid_tag.h"
#include "import_guard.h"
#include "import_memory.h"
#include "proj_db_codes.h"
#include "output_file.h"
#include "status_table.h"

namespace {

namespace imp = dravin::import;

// The calls below return an imp::Status cast straight to int, so the numbers compared here must
// agree between the two enumerations. Renumbering one side alone stops the build instead of
// handing callers the wrong code. DRAVIN_IMPORT_UNEXPECTED has no line here because it comes from
// catchingExceptions, not from an Outcome.
static_assert(DRAVIN_IMPORT_UNKNOWN_FORMAT == static_cast<int>(imp::Status::unknownFormat));
static_assert(DRAVIN_IMPORT_DAMAGED == static_cast<int>(imp::Status::damaged));
static_assert(DRAVIN_IMPORT_TOO_LARGE == static_cast<int>(imp::Status::tooLarge));
static_assert(DRAVIN_IMPORT_NOT_FAITHFUL == static_cast<int>(imp::Status::notFaithful));
static_assert(DRAVIN_IMPORT_CANNOT_READ == static_cast<int>(imp::Status::cannotRead));
static_assert(DRAVIN_IMPORT_CANNOT_WRITE == static_cast<int>(imp::Status::cannotWrite));
static_assert(DRAVIN_IMPORT_OUT_OF_MEMORY == static_cast<int>(imp::Status::outOfMemory));
static_assert(DRAVIN_IMPORT_BAD_ARGUMENT == static_cast<int>(imp::Status::badArgument));

// The status of the one list each import code stands for, in the codes'
// order.
constexpr DravinStatus kCodeStatus[] = {
    DRAVIN_OK,          DRAVIN_UNKNOWN_FORMAT, DRAVIN_SOURCE_DAMAGED, DRAVIN_TOO_LARGE,    DRAVIN_NOT_FAITHFUL,
    DRAVIN_CANNOT_READ, DRAVIN_CANNOT_WRITE,   DRAVIN_OUT_OF_MEMORY,  DRAVIN_BAD_ARGUMENT,
    DRAVIN_UNEXPECTED,
};
// The table is indexed by the import code itself, so it needs an entry for each code from 0 to
// DRAVIN_IMPORT_UNEXPECTED, the last one. This checks the length and not the order: a new code's
// entry must also stand at the code's own position.
static_assert(sizeof kCodeStatus / sizeof kCodeStatus[0] == DRAVIN_IMPORT_UNEXPECTED + 1);

// Passes the grid's bytes on to an OutputFile. It keeps the path as a bare pointer, so the string
// must outlive the sink; in dravin_import_file it is the caller's argument, which lasts for the
// whole call.
class FileSink : public imp::GridSink {
public:
    explicit FileSink(const char *path) : path_(path), file_(dravin::OutputFile::Signals::untouched) {}
    bool open(std::int64_t) override { return file_.open(path_); }
    bool write(const unsigned char *data, std::size_t n) override { return file_.write(data, n); }
    bool commit() override { return file_.commit(); }
    std::string error() const override { return file_.error(); }

private:
    const char *path_;
    dravin::OutputFile file_;
};

// Counts the bytes and keeps none: the import's check of the grid.
class CountingSink : public imp::GridSink {
public:
    bool open(std::int64_t) override { return true; }
    bool write(const unsigned char *, std::size_t n) override
    {
        // importToMemory compares this total with the length of the grid it makes the second time.
        written += n;
        return true;
    }
    bool commit() override { return true; }
    std::string error() const override { return ""; }
    std::size_t written = 0;
};

// Holds the grid in one malloc block of exactly the size given to open(). The block belongs to the
// sink until take(), so leaving on a failure frees it. importToMemory fills the block through
// data() and so goes round write() and commit(); at_ counts only what write() copies.
class MemorySink : public imp::GridSink {
public:
    ~MemorySink() override { std::free(bytes_); }
    bool open(std::int64_t bytes) override
    {
        // Both tests come before the cast to size_t. A negative size would turn into a huge one,
        // and where size_t has 32 bits a size of 2^32 + 16 would be cut to 16, giving a block far
        // smaller than the grid.
        if (bytes < 0 || static_cast<std::uint64_t>(bytes) > SIZE_MAX)
            return fail("the grid is too large for this machine's memory");
        bytes_ = static_cast<unsigned char *>(std::malloc(static_cast<std::size_t>(bytes)));
        size_ = static_cast<std::size_t>(bytes);
        return bytes_ != nullptr || fail("out of memory for the grid's bytes");
    }
    bool write(const unsigned char *data, std::size_t n) override
    {
        // at_ never exceeds size_, so the subtraction can't wrap, while at_ + n could. With size_
        // 100 and at_ 90, 10 more bytes are taken and 11 are refused with nothing copied.
        if (n > size_ - at_)
            return fail("more bytes than the grid's size");
        std::memcpy(bytes_ + at_, data, n);
        at_ += n;
        return true;
    }
    bool commit() override { return at_ == size_ || fail("fewer bytes than the grid's size"); }
    std::string error() const override { return error_; }
    unsigned char *data() { return bytes_; }
    // The bytes, now the caller's.
    void *take(std::size_t *size)
    {
        void *p = bytes_;
        *size = size_;
        // Forgetting the pointer is what hands the block over: the destructor then frees null,
        // which does nothing. Without this line the caller would be left with freed memory.
        bytes_ = nullptr;
        return p;
    }

private:
    // Always returns false, so that a caller can record the reason and give its own result in one
    // expression, as in "condition || fail(...)".
    bool fail(const char *why)
    {
        error_ = why;
        return false;
    }
    unsigned char *bytes_ = nullptr;
    std::size_t size_ = 0, at_ = 0;
    std::string error_;
};

// A null buffer or a size of 0 is passed over, so the entry points can clear or write the message
// before they have checked it.
void put(char *message, std::size_t size, const std::string &text)
{
    imp::putMessage(message, size, text);
}

// Cuts a name that is too long and still ends it with a null byte. The "%s" keeps a percent sign
// in a source's name from being read as a format.
void copyName(char *to, std::size_t size, const std::string &from)
{
    std::snprintf(to, size, "%s", from.c_str());
}

// Called after failed imports as well as good ones, so it fills only what the import got to: what
// is known of the source, then the plan if there is one, then the measured differences. The rest
// stays zero.
void fillReport(const imp::ImportSummary &s, long long sourceBytes, DravinImportReport *r)
{
    if (r == nullptr)
        return;
    *r = DravinImportReport{};
    copyName(r->format, sizeof r->format, s.source.format);
    copyName(r->source_system, sizeof r->source_system, s.source.sourceName);
    copyName(r->target_system, sizeof r->target_system, s.source.targetName);
    r->source_epsg = s.source.sourceEpsg;
    r->target_epsg = s.source.targetEpsg;
    r->source_bytes = sourceBytes;
    r->source_nodes = s.sourceNodes;
    r->subgrids = s.subgrids;
    // A set has no single S, frame or margin, since its members lie on their own subgrids'
    // lattices. Those fields stay 0, and the extent is taken from the source instead of from a
    // plan.
    if (s.planned && s.isSet) {
        const imp::Extent e = imp::sourceExtent(s.source);
        r->west = e.west;
        r->south = e.south;
        r->east = e.east;
        r->north = e.north;
        r->exact_lattice = 1;
        r->record_count = s.setPlan.records;
        r->grid_bytes = s.setPlan.bytes;
        r->set_members = static_cast<int>(s.setPlan.members.size());
    } else if (s.planned) {
        const imp::ImportPlan &p = s.plan;
        r->west = p.extent.west;
        r->south = p.extent.south;
        r->east = p.extent.east;
        r->north = p.extent.north;
        r->subdivisions = p.subdivisions;
        r->natural_subdivisions = p.naturalSubdivisions;
        r->exact_lattice = p.exactLattice ? 1 : 0;
        r->x_min = p.xMin;
        r->x_max = p.xMax;
        r->y_min = p.yMin;
        r->y_max = p.yMax;
        r->margin_cells = p.marginCells;
        r->hold_cells = p.holdCells;
        r->record_count = p.recordCount;
        // recordCount already includes the extra row and the record after it. A frame of 2 by 1
        // degrees at S = 10 has 11 rows of 20 records and one more, 221, so the size is the header
        // and 221 records.
        r->grid_bytes = dravin::kHeaderSize + p.recordCount * dravin::kRecordSize;
    }
    // Without a measurement the error fields stay 0, which then means that nothing was compared
    // and not that the grid agrees exactly.
    if (s.measured) {
        r->max_error_degrees = s.fidelity.maxDegrees;
        r->max_error_metres = s.fidelity.maxMetres;
        r->worst_x = s.fidelity.worstLon;
        r->worst_y = s.fidelity.worstLat;
        r->points_compared = s.fidelity.points;
        r->points_outside = s.fidelity.outside;
    }
}

// The options in the importer's terms, or why they can't be.
const char *takeOptions(const DravinImportOptions *given, imp::ImportOptions *o)
{
    // Null options take the defaults from the public function, so the two can't drift apart, and
    // then pass through the same checks. *o is written only after the last check, so refused
    // options leave it as it was.
    DravinImportOptions d;
    dravin_import_default_options(&d);
    const DravinImportOptions &g = given != nullptr ? *given : d;
    // 0 leaves S to planSource, which then takes the source's natural subdivisions.
    if (g.subdivisions < 0)
        return "subdivisions must be 0 or positive";
    // -1 has marginFor work the margin out from the largest shift, while 0 is a real margin of no
    // cells.
    if (g.margin_cells < -1 || g.margin_cells > 1000000)
        return "margin_cells must be -1 or 0 to 1000000";
    if (g.fill != DRAVIN_IMPORT_FILL_TAPER && g.fill != DRAVIN_IMPORT_FILL_EDGE && g.fill != DRAVIN_IMPORT_FILL_ZERO)
        return "fill must be DRAVIN_IMPORT_FILL_TAPER, DRAVIN_IMPORT_FILL_EDGE or DRAVIN_IMPORT_FILL_ZERO";
    if (g.gps != DRAVIN_IMPORT_GPS_SOURCE && g.gps != DRAVIN_IMPORT_GPS_TARGET)
        return "gps must be DRAVIN_IMPORT_GPS_SOURCE or DRAVIN_IMPORT_GPS_TARGET";
    if (g.max_records < 0)
        return "max_records must be 0 or positive";
    // Written as "not greater than" so that a NaN is refused too; a test for <= 0 would let it
    // through.
    if (!(g.max_error_metres > 0))
        return "max_error_metres must be positive";
    // The message gives the upper bound in digits, so it has to follow any change of
    // kMostEpsgCode.
    if (g.gps_epsg < 0 || g.gps_epsg > dravin::kMostEpsgCode || g.mas_epsg < 0 || g.mas_epsg > dravin::kMostEpsgCode)
        return "gps_epsg and mas_epsg must be 0 or EPSG codes from 1 to 999999";
    o->subdivisions = g.subdivisions;
    o->marginCells = g.margin_cells;
    // The check above leaves three values, so the last branch can only mean zero. A new fill needs
    // a place in both, or it would be refused there or taken as zero here.
    o->fill = g.fill == DRAVIN_IMPORT_FILL_TAPER ? imp::Fill::taper
              : g.fill == DRAVIN_IMPORT_FILL_EDGE ? imp::Fill::edge
                                                  : imp::Fill::zero;
    o->gps = g.gps == DRAVIN_IMPORT_GPS_SOURCE ? imp::GpsSide::source : imp::GpsSide::target;
    o->maxRecords = g.max_records;
    o->maxErrorMetres = g.max_error_metres;
    o->gpsEpsg = g.gps_epsg;
    o->masEpsg = g.mas_epsg;
    return nullptr;
}

std::string successText(const imp::ImportSummary &s)
{
    char text[160];
    if (s.isSet) {
        // The casts make the arguments match %d and %lld whatever types the plan uses. The
        // difference is kept in metres and shown in millimetres: 0.00025 prints as 0.25 mm.
        std::snprintf(text, sizeof text,
                      "a grid set of %d members on their subgrids' lattices, %lld records, largest difference "
                      "from the source %.3g mm",
                      static_cast<int>(s.setPlan.members.size()), static_cast<long long>(s.setPlan.records),
                      s.fidelity.maxMetres * 1000.0);
        return text;
    }
    std::snprintf(text, sizeof text, "%lld records at S=%d, largest difference from the source %.3g mm",
                  static_cast<long long>(s.plan.recordCount), s.plan.subdivisions, s.fidelity.maxMetres * 1000.0);
    return text;
}

// Runs an import on the options in the importer's terms, and keeps every
// exception on this side of the C boundary.
template <class Run>
int guarded(const DravinImportOptions *options, char *message, std::size_t size, const Run &run)
{
    imp::ImportOptions o;
    // Refused options end the call before run(), so no source is read and the report stays zeroed
    // as the entry point left it.
    if (const char *why = takeOptions(options, &o)) {
        put(message, size, why);
        return DRAVIN_IMPORT_BAD_ARGUMENT;
    }
    return imp::catchingExceptions(message, size, [&] { return run(o); });
}

}  // namespace

extern "C" {

DRAVIN_IMPORT_API void DRAVIN_IMPORT_CALL dravin_import_default_options(DravinImportOptions *options)
{
    if (options == nullptr)
        return;
    *options = DravinImportOptions{};
    // The fields not set here keep 0, which for subdivisions and max_records asks for the
    // automatic choice. The margin needs -1 for that, as 0 is a margin of its own.
    options->margin_cells = -1;
    options->fill = DRAVIN_IMPORT_FILL_TAPER;
    options->gps = DRAVIN_IMPORT_GPS_SOURCE;
    options->max_error_metres = 0.001;
}

DRAVIN_IMPORT_API int DRAVIN_IMPORT_CALL dravin_import_file(const char *source_path, const char *grid_path,
                                                            const DravinImportOptions *options,
                                                            DravinImportReport *report, char *message,
                                                            size_t message_size)
{
    // Cleared before the arguments are checked, so that a refused call doesn't leave the figures
    // of an earlier import in the caller's report.
    if (report != nullptr)
        *report = DravinImportReport{};
    put(message, message_size, "");
    // A null message with a size of 0 means that no text is wanted; with any other size it is
    // refused as a mistake.
    if (source_path == nullptr || grid_path == nullptr || (message == nullptr && message_size > 0)) {
        put(message, message_size, "a null path");
        return DRAVIN_IMPORT_BAD_ARGUMENT;
    }
    return guarded(options, message, message_size, [&](const imp::ImportOptions &o) -> int {
        // The source's bytes go once read: the grid is made from its nodes.
        imp::ImportSummary summary;
        std::int64_t sourceBytes = 0;
        imp::Outcome out = imp::readSourcePath(source_path, &summary.source, imp::readLimitsFor(o), &sourceBytes);
        if (out.ok()) {
            const std::string path = source_path;
            const std::size_t slash = path.find_last_of("/\\");
            // The whole path serves to find the database, but only the file's name is looked up in
            // it. "data/a.gsb" has its last slash at 4 and gives "a.gsb"; a path without a slash
            // is its own name.
            imp::codesFromProjDb(imp::findProjDb(path), path.substr(slash == std::string::npos ? 0 : slash + 1),
                                 &summary.source);
            FileSink sink(grid_path);
            out = imp::importRead(o, &sink, &summary);
            // A failure to write concerns the grid's path, so the source's name is put only before
            // the other failures of importRead.
            if (!out.ok() && out.status != imp::Status::cannotWrite)
                out.text = std::string(source_path) + ": " + out.text;
        }
        fillReport(summary, sourceBytes, report);
        put(message, message_size, out.ok() ? successText(summary) : out.text);
        return static_cast<int>(out.status);
    });
}

DRAVIN_IMPORT_API int DRAVIN_IMPORT_CALL dravin_import_memory(const void *source, size_t source_size,
                                                              const DravinImportOptions *options, void **grid,
                                                              size_t *grid_size, DravinImportReport *report,
                                                              char *message, size_t message_size)
{
    struct Bytes {
        const void *source;
        size_t size;
    } bytes{source, source_size};
    // A null source with a size above 0 becomes a null read, which importToMemory refuses; null
    // with size 0 goes to readSource as an empty source. The plus sign turns the lambda into a
    // plain function pointer, which can capture nothing, so the bytes travel through the context.
    // That context is on this call's stack and is good only until the call returns.
    const imp::SourceRead read{source != nullptr || source_size == 0
                                   ? +[](void *c, const imp::ReadLimits &limits, imp::SourceGrid *out) {
                                         const Bytes &b = *static_cast<const Bytes *>(c);
                                         return imp::readSource(static_cast<const unsigned char *>(b.source),
                                                                b.size, out, limits);
                                     }
                                   : nullptr,
                               &bytes};
    return imp::importToMemory(read, source_size, options, grid, grid_size, report, message, message_size);
}

}  // extern "C"

namespace dravin::import {

int importToMemory(const SourceRead &read, std::size_t sourceSize, const DravinImportOptions *options, void **grid,
                   std::size_t *grid_size, DravinImportReport *report, char *message, std::size_t message_size)
{
    if (report != nullptr)
        *report = DravinImportReport{};
    put(message, message_size, "");
    // Cleared before any check, so that a refused call leaves null and 0, and null may be passed
    // to dravin_import_free.
    if (grid != nullptr)
        *grid = nullptr;
    if (grid_size != nullptr)
        *grid_size = 0;
    if (read.read == nullptr || grid == nullptr || grid_size == nullptr || (message == nullptr && message_size > 0)) {
        put(message, message_size, "a null pointer");
        return DRAVIN_IMPORT_BAD_ARGUMENT;
    }
    return guarded(options, message, message_size, [&](const imp::ImportOptions &o) -> int {
        // The grid is checked and measured as its records are made, then
        // made again into the caller's bytes once the loaded grid is gone:
        // never the loaded grid and its bytes at once.
        CountingSink check;
        imp::ImportSummary summary;
        imp::Outcome out = read.read(read.context, imp::readLimitsFor(o), &summary.source);
        // This pass plans the grid and counts its bytes. The plan it leaves in summary is what the
        // second pass below builds its records from, so that pass runs only when this one
        // succeeded.
        if (out.ok())
            out = imp::importRead(o, &check, &summary);
        // Generic because a set and a single grid have record classes of different types; it needs
        // only their size() and read().
        auto remake = [&](auto &records) {
            MemorySink sink;
            if (!sink.open(records.size())) {
                out = imp::Outcome(imp::Status::outOfMemory, sink.error());
                return;
            }
            unsigned char *bytes = sink.data();
            const std::size_t n = records.read(bytes, static_cast<std::size_t>(records.size()));
            // The length must match both the size announced and the count of the checked pass, so
            // that a grid of another length than the one checked is never handed out. On a
            // mismatch the sink frees the block on leaving and *grid stays null.
            if (n != static_cast<std::size_t>(records.size()) || n != check.written)
                out = imp::Outcome(imp::Status::outOfMemory, "the grid's bytes came out short");
            else
                *grid = sink.take(grid_size);
        };
        if (out.ok() && summary.isSet) {
            imp::SetRecords records(summary.source, o, summary.setPlan);
            remake(records);
        } else if (out.ok()) {
            imp::GridRecords records(summary.source, o, summary.plan);
            remake(records);
        }
        fillReport(summary, static_cast<long long>(sourceSize), report);
        put(message, message_size, out.ok() ? successText(summary) : out.text);
        return static_cast<int>(out.status);
    });
}

}  // namespace dravin::import

extern "C" {

// Must stay the counterpart of the malloc in MemorySink::open. Callers need this function instead
// of their own free, since a program and a library can have different C runtimes with separate
// heaps. Null is accepted.
DRAVIN_IMPORT_API void DRAVIN_IMPORT_CALL dravin_import_free(void *grid)
{
    std::free(grid);
}

DRAVIN_IMPORT_API int DRAVIN_IMPORT_CALL dravin_import_status(int code)
{
    // Both ends are tested because the code comes from the caller and indexes the table. With ten
    // entries 0 to 9 are valid, and 9 gives DRAVIN_UNEXPECTED; a code outside them gives the same
    // status as a bad argument does.
    if (code < 0 || code >= static_cast<int>(sizeof kCodeStatus / sizeof kCodeStatus[0]))
        return DRAVIN_BAD_ARGUMENT;
    return kCodeStatus[code];
}

// Despite its name the parameter is an import code, as dravin_import_status takes it, and not a
// DravinStatus: the table translates it before the text is looked up. A code out of range gives an
// empty string, never null.
DRAVIN_IMPORT_API const char *DRAVIN_IMPORT_CALL dravin_import_status_text(int status)
{
    if (status < 0 || status >= static_cast<int>(sizeof kCodeStatus / sizeof kCodeStatus[0]))
        return "";
    return dravin::statusText(kCodeStatus[status]);
}

}  // extern "C"
